#pragma once

#include <stdexcept>
#include <string>

// The platform's exception classes. The engine raises them; the windows' handlers catch them.
// Message() is the text whole; what() ends at its first zero byte.
class Exception : public std::runtime_error
{
public:
    explicit Exception(const std::string &message)
        : std::runtime_error(message)
        , message_(message)
    {}
    const std::string &Message() const { return message_; }

private:
    std::string message_;
};

class EStreamError : public Exception
{
public:
    using Exception::Exception;
};

class EFOpenError : public EStreamError
{
public:
    explicit EFOpenError(const std::string &fileName)
        : EStreamError("Cannot open file " + fileName)
    {}
};

// The reason, when given, is the system's: "Permission denied", "No space left on device".
class EFCreateError : public EStreamError
{
public:
    explicit EFCreateError(const std::string &fileName, const std::string &reason = {})
        : EStreamError("Cannot create file " + fileName + (reason.empty() ? "" : ": " + reason))
    {}
};

class EReadError : public EStreamError
{
public:
    EReadError()
        : EStreamError("Stream read error")
    {}
};

class EWriteError : public EStreamError
{
public:
    EWriteError()
        : EStreamError("Stream write error")
    {}
    EWriteError(const std::string &fileName, const std::string &reason)
        : EStreamError("Cannot write file " + fileName + ": " + reason)
    {}
};

class EConvertError : public Exception
{
public:
    using Exception::Exception;
    static EConvertError NotAnInteger(const std::string &text)
    {
        return EConvertError("'" + text + "' is not a valid integer value");
    }
};

// A damaged archive file, or an archive that its two-byte counts can no longer describe.
class EArchiveError : public Exception
{
public:
    using Exception::Exception;
};

// The archive's directory has no room for another entry.
class EArchiveFull : public EArchiveError
{
public:
    EArchiveFull()
        : EArchiveError("The archive cannot hold more entries: its directory is full.")
    {}
};

// The platform's input-output error: a text channel (the printer's) that fails.
class EInOutError : public Exception
{
public:
    using Exception::Exception;
};

// The registry store could not be written.
class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};
