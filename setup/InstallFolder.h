#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Whether a folder can be trusted to hold what Setup installs: a folder that another user may change
// could swap or add files (a library the program then loads, a link Setup would write through).
namespace InstallFolder {

// The first folder on the way to `folder` (the folder itself when it exists, else from its parent, which
// Setup does not make) that belongs to neither this user nor root, or that others may write: the
// install folder never, a parent only with the sticky bit. Empty when there is none.
QString ChangeableByOthers(const QString &folder);

// A folder opened for the install, walked from "/" one folder at a time, none of them through a link,
// and each checked by its descriptor as ChangeableByOthers checks by path: what was checked is what
// the files are written into.
class Opened
{
public:
    enum class Result { Opened, Changeable, Failed };

    // Opens `folder`. With `make`, a missing folder is made with mode 0755 whatever the umask: the
    // last one, and the missing ones that lie in the home folder. A folder that appeared meanwhile is
    // checked as any other.
    Opened(const QString &folder, bool make);
    ~Opened();
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;

    Result result() const { return result_; }
    // The folder's descriptor (read-only), while opened.
    int fd() const { return fd_; }
    // The folder that others can change (Changeable), or that could not be opened or made (Failed).
    QString where() const { return where_; }
    // The system's error when Failed.
    int error() const { return error_; }
    // Removes again the folders that were made, the deepest first, when they are empty.
    void RemoveMade();

private:
    struct Made
    {
        int parent;
        QByteArray name;
    };
    Result result_ = Result::Failed;
    int fd_ = -1;
    QString where_;
    int error_ = 0;
    std::vector<Made> made_;
};

} // namespace InstallFolder
