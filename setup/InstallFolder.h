#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>
#include <vector>

// Whether a folder can be trusted to hold what Setup installs: a folder that another user may change
// could swap or add files (a library the program then loads, a link Setup would write through).
namespace InstallFolder {

// A test's seam: runs before each step of a walk, with the path about to be opened, and before each
// use of a walked folder, with what it is used for.
std::function<void(const QString &step)> &Seam();

// The first folder on the way to `folder` (the folder itself when it exists, else from its parent, which
// Setup does not make) that belongs to neither this user nor root, or that others may write: the
// install folder never, a parent only with the sticky bit. Empty when there is none. Walked as
// Opened walks, without making anything.
QString ChangeableByOthers(const QString &folder);

// A folder opened for the install, walked from "/" one folder at a time by descriptors, each checked
// by its descriptor: what was checked is what the files are written into, and path() names it. A link
// on the way is followed only when this user or root owns it (in a folder already checked, so nobody
// else can change it), its target walked the same way; any other link is refused.
class Opened
{
public:
    enum class Result { Opened, Changeable, Failed };

    // Opens `folder` (a full path). With `make`, a missing folder is made with mode 0755 whatever the
    // umask: the last one, and the missing ones that lie in the home folder. A folder that appeared
    // meanwhile is checked as any other.
    Opened(const QString &folder, bool make);
    ~Opened();
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;

    Result result() const { return result_; }
    // The folder's descriptor (read-only), while opened.
    int fd() const { return fd_; }
    // The folder as walked, the links on the way resolved: the path that leads to what was checked.
    QString path() const { return path_; }
    // The folder (as given) that others can change (Changeable), or that could not be opened or made
    // (Failed).
    QString where() const { return where_; }
    // The system's error when Failed.
    int error() const { return error_; }
    // Whether path() walked again still leads to the opened folder, checked again on the way.
    bool StillThere() const;
    // Removes again the folders that were made, the deepest first, when they are empty and still the
    // ones made (not another put under their names).
    void RemoveMade();

private:
    struct Made
    {
        int parent;
        QByteArray name;
        dev_t device;
        ino_t inode;
    };
    void Walk(const QString &folder, bool make);

    Result result_ = Result::Failed;
    int fd_ = -1;
    QString path_;
    QString where_;
    int error_ = 0;
    std::vector<Made> made_;
};

} // namespace InstallFolder
