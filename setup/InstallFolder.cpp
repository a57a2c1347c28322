#include "InstallFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace InstallFolder {

namespace {

// How many links one walk follows, as the system's own limit.
constexpr int MaxLinks = 40;

// A folder of the user's own or root's that nobody else may write. In a sticky folder others may add
// entries of their own but not rename or remove ours, which is enough above the install folder.
bool TrustedOpened(const struct stat &info, bool installFolder)
{
    if (info.st_uid != 0 && info.st_uid != ::geteuid())
        return false;
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !othersWrite || (!installFolder && (info.st_mode & S_ISVTX));
}

bool Within(const QString &folder, const QString &home)
{
    return !home.isEmpty() && (folder == home || folder.startsWith(home + u'/'));
}

QString Join(const QString &folder, const QString &name)
{
    return folder == u'/' ? folder + name : folder + u'/' + name;
}

QString LinkTarget(int folder, const QByteArray &name)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t size = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
    return size > 0 && size < target.size() ? QFile::decodeName(target.left(size)) : QString();
}

// One name of the walk: typed, or of a link's target.
struct Step
{
    QString name;
    bool typed;
};

// The descriptors of the folders walked so far, "/" first, closed when the walk ends.
struct Walked
{
    std::vector<int> fds;
    QStringList names;
    ~Walked()
    {
        for (int fd : fds)
            ::close(fd);
    }
    void Up()
    {
        if (fds.size() > 1) {
            ::close(fds.back());
            fds.pop_back();
            names.removeLast();
        }
    }
    QString Path() const { return u'/' + names.join(u'/'); }
};

} // namespace

std::function<void(const QString &step)> &Seam()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

QString ChangeableByOthers(const QString &folder)
{
    const Opened opened(QDir::cleanPath(QDir(folder).absolutePath()), false);
    return opened.result() == Opened::Result::Changeable ? opened.where() : QString();
}

Opened::Opened(const QString &folder, bool make)
{
    Walk(QDir::cleanPath(QDir(folder).absolutePath()), make);
}

// Every decision is taken from a descriptor: a folder or link swapped in on the way after its parent
// was checked is met as it is, and the names are never looked up again by path.
void Opened::Walk(const QString &folder, bool make)
{
    const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
    std::deque<Step> steps;
    for (const QString &name : folder.split(u'/', Qt::SkipEmptyParts))
        steps.push_back({name, true});
    Walked walked;
    // What the user gave, up to the step under way: a refusal names it.
    QString shown = QStringLiteral("/");
    const auto stop = [&](Result result, int error) {
        result_ = result;
        where_ = shown;
        error_ = error;
    };
    struct stat info
    {
    };
    const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (root < 0)
        return stop(Result::Failed, errno);
    walked.fds.push_back(root);
    int links = 0;
    while (!steps.empty()) {
        if (::fstat(walked.fds.back(), &info) != 0)
            return stop(Result::Failed, errno);
        if (!TrustedOpened(info, false))
            return stop(Result::Changeable, 0);
        const Step step = steps.front();
        steps.pop_front();
        if (step.typed)
            shown = Join(shown, step.name);
        if (step.name == u'.')
            continue;
        if (step.name == QLatin1String("..")) {
            walked.Up();
            continue;
        }
        const QString next = Join(walked.Path(), step.name);
        if (Seam())
            Seam()(next);
        const QByteArray name = QFile::encodeName(step.name);
        const int parent = walked.fds.back();
        constexpr int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        int fd = ::openat(parent, name.constData(), flags);
        if (fd < 0 && errno == ENOENT && make && (steps.empty() || Within(next, home))) {
            const bool madeHere = ::mkdirat(parent, name.constData(), 0755) == 0;
            if (madeHere) {
                // The mode is set, not left to the umask; the folder above is trusted, so nobody else
                // can have put something else under this name.
                ::fchmodat(parent, name.constData(), 0755, 0);
                struct stat made
                {
                };
                if (::fstatat(parent, name.constData(), &made, AT_SYMLINK_NOFOLLOW) == 0)
                    made_.push_back({::fcntl(parent, F_DUPFD_CLOEXEC, 0), name, made.st_dev, made.st_ino});
            }
            // Made meanwhile by somebody else (EEXIST): checked below as any other. Else the reason
            // why it could not be made is kept.
            if (madeHere || errno == EEXIST)
                fd = ::openat(parent, name.constData(), flags);
        }
        if (fd < 0 && errno == ENOTDIR) {
            struct stat link
            {
            };
            if (::fstatat(parent, name.constData(), &link, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(link.st_mode)) {
                // Its owner may point it elsewhere at any time.
                if (link.st_uid != 0 && link.st_uid != ::geteuid())
                    return stop(Result::Changeable, 0);
                const QString target = LinkTarget(parent, name);
                if (target.isEmpty())
                    return stop(Result::Failed, errno ? errno : ENOENT);
                if (++links > MaxLinks)
                    return stop(Result::Failed, ELOOP);
                if (target.startsWith(u'/'))
                    while (walked.fds.size() > 1)
                        walked.Up();
                const QStringList names = target.split(u'/', Qt::SkipEmptyParts);
                for (auto it = names.crbegin(); it != names.crend(); ++it)
                    steps.push_front({*it, false});
                continue;
            }
            errno = ENOTDIR;
        }
        if (fd < 0)
            return stop(Result::Failed, errno);
        walked.fds.push_back(fd);
        walked.names << step.name;
    }
    // The folder itself: nobody else may write into it, sticky or not.
    if (::fstat(walked.fds.back(), &info) != 0)
        return stop(Result::Failed, errno);
    if (!TrustedOpened(info, true))
        return stop(Result::Changeable, 0);
    fd_ = ::openat(walked.fds.back(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return stop(Result::Failed, errno);
    path_ = walked.Path();
    result_ = Result::Opened;
}

bool Opened::StillThere() const
{
    if (result_ != Result::Opened)
        return false;
    const Opened again(path_, false);
    struct stat now
    {
    }, then{};
    return again.result() == Result::Opened && ::fstat(again.fd(), &now) == 0 && ::fstat(fd_, &then) == 0 &&
           now.st_dev == then.st_dev && now.st_ino == then.st_ino;
}

Opened::~Opened()
{
    if (fd_ >= 0)
        ::close(fd_);
    for (const Made &made : made_)
        ::close(made.parent);
}

void Opened::RemoveMade()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) {
        struct stat now
        {
        };
        if (::fstatat(made->parent, made->name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == made->device && now.st_ino == made->inode)
            ::unlinkat(made->parent, made->name.constData(), AT_REMOVEDIR);
        ::close(made->parent);
    }
    made_.clear();
}

} // namespace InstallFolder
