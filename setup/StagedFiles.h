#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

namespace InstallFolder {
class Opened;
}

// Files written new beside their places and put there together: until Commit nothing in place
// changes, a link in a file's place is replaced (never written through), and Rollback puts back
// what Commit replaced. Each file is written inside an opened folder, by that folder's descriptor,
// never by its path again. What is neither committed nor finished goes back when the object goes.
class StagedFiles
{
public:
    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles(const StagedFiles &) = delete;
    StagedFiles &operator=(const StagedFiles &) = delete;

    // Writes the bytes to a new file beside `name` in the opened folder, with exactly `mode`; returns
    // the file's Digest. Throws EFCreateError or EWriteError with the system's reason.
    QString Stage(const InstallFolder::Opened &folder, const QString &name, const QByteArray &bytes, mode_t mode);
    // Puts every staged file in its place, each old file exchanged with its new one in one step where
    // the file system can, and kept for the roll-back. On a failure what was put in place is taken
    // back, and EFCreateError names the file that failed; EStreamError when a file could not be put
    // back, naming it too.
    void Commit();
    // Puts back every file that Commit replaced and removes the new ones. Returns what could not be
    // put back, each with the system's reason and the name the old file is kept under.
    QStringList Rollback();
    // Lets go of the replaced files: the new ones stay.
    void Finish();

    // The size and SHA-256 of a file's bytes, as the records keep them: "size:digest".
    static QString Digest(const QByteArray &bytes);
    // What a roll-back that could not put a file back adds to the message of the failure.
    static QString NotPutBack(const QStringList &failures);
    // A test's seam: runs just before each roll-back.
    static std::function<void()> &BeforeRollback();
    // A test's seam: the system's renameat2, which a kernel or file system may lack.
    static std::function<int(int, const char *, int, const char *, unsigned)> &Renameat2();

private:
    struct Entry
    {
        int folder = -1;
        QString folderPath;
        QByteArray target;   // the name in the folder
        QByteArray staged;   // the new file beside the target, until it is in place
        QByteArray replaced; // the old file, until Finish or Rollback
        bool placed = false;
        QString Path(const QByteArray &name) const;
    };
    void Place(Entry &entry);
    void Clear();

    QList<Entry> entries_;
};
