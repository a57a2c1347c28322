#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

// Files written new beside their places and put there together: until Commit nothing in place
// changes, a link in a file's place is replaced (never written through), and Rollback puts back
// what Commit replaced. What is neither committed nor finished goes back when the object goes.
class StagedFiles
{
public:
    StagedFiles() = default;
    ~StagedFiles();
    StagedFiles(const StagedFiles &) = delete;
    StagedFiles &operator=(const StagedFiles &) = delete;

    // Writes the bytes to a new file beside `target`, with exactly `mode`. Throws EFCreateError or
    // EWriteError with the system's reason.
    void Stage(const QString &target, const QByteArray &bytes, mode_t mode);
    // Puts every staged file in its place, the replaced ones kept aside. On a failure what was put in
    // place is taken back, and EFCreateError names the file that failed.
    void Commit();
    // Puts back every file that Commit replaced and removes the new ones.
    void Rollback();
    // Lets go of the replaced files: the new ones stay.
    void Finish();

private:
    struct Entry
    {
        QByteArray target;
        QByteArray staged;   // the new file beside the target, until it is in place
        QByteArray replaced; // the old file set aside, until Finish or Rollback
        bool placed = false;
    };
    void Place(Entry &entry);

    QList<Entry> entries_;
};
