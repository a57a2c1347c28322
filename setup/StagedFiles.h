#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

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

    // Writes the bytes to a new file beside `name` in the opened folder `folder` (whose path is
    // `folderPath`, for what is told), with exactly `mode`. Throws EFCreateError or EWriteError with
    // the system's reason.
    void Stage(int folder, const QString &folderPath, const QString &name, const QByteArray &bytes, mode_t mode);
    // Puts every staged file in its place, each old file exchanged with its new one in one step where
    // the file system can, and kept for the roll-back. On a failure what was put in place is taken
    // back, and EFCreateError names the file that failed (and any file that could not be put back).
    void Commit();
    // Puts back every file that Commit replaced and removes the new ones. Returns what could not be
    // put back, each with the system's reason and the name the old file is kept under.
    QStringList Rollback();
    // Lets go of the replaced files: the new ones stay.
    void Finish();

    // What a roll-back that could not put a file back adds to the message of the failure.
    static QString NotPutBack(const QStringList &failures);
    // A test's seam: runs just before each roll-back.
    static std::function<void()> &BeforeRollback();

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
