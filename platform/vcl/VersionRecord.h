#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

// The version record of an executable: its file version (four numbers) and the texts that describe
// it, compiled into the file and read back from the file itself, as a version resource is.
struct VersionRecord
{
    char mark[16];
    std::uint16_t fileVersion[4];
    char productVersion[16];
    char description[64];
    char productName[32];
    char internalName[32];
    char originalFileName[32];
    std::uint16_t language;
    std::uint16_t codePage;
};

// The mark that begins a record. It is spelled out only in the record itself; the reader builds its
// copy at run time, so that the program's own code holds no second one.
#define QUORVELIX_VERSION_MARK "\x7fQuorvelixVER\x01\x02"

// Puts a record into the executable that this line is compiled into.
#define QUORVELIX_VERSION_RECORD(...)                                                                                  \
    extern "C" [[gnu::used]] const VersionRecord quorvelix_version_record = {QUORVELIX_VERSION_MARK, __VA_ARGS__}

namespace VersionInfo {

// The file version that the file's record holds; none for a file without a record, or that cannot be read.
std::optional<std::array<std::uint16_t, 4>> FileVersion(const QString &fileName);

// The four numbers joined by "."; "" for a file without a record.
QString FileVersionString(const QString &fileName);

} // namespace VersionInfo

// The running program's file version, read from the file that ParamStr(0) names.
QString GetVersionString();

namespace VersionInfo {} // namespace VersionInfo
