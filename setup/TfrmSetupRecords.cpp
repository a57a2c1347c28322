// The install's records in the settings store, written all or not at all.
#include "TfrmSetup.h"

#include "Exceptions.h"
#include "Registry.h"
#include "SysUtils.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

const QString Section = QStringLiteral("Quorvelix");

// Why the store cannot be written, as the system puts it; the store itself says only that it failed.
QString StoreReason()
{
    const QString folder = RegistryStore::Folder();
    const QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.probe-%1").arg(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return SysErrorMessage(errno);
    ::close(fd);
    ::unlink(probe.constData());
    const QByteArray store = QFile::encodeName(folder + QStringLiteral("/HKEY_CURRENT_USER.ini"));
    if (::access(store.constData(), F_OK) == 0 && ::access(store.constData(), W_OK) != 0)
        return SysErrorMessage(errno);
    return {};
}

} // namespace

// The values as they were are put back when one cannot be written.
void TfrmSetup::WriteRecords(const QList<QPair<QString, QString>> &records)
{
    TRegIniFile software(QStringLiteral("Software"));
    QList<QPair<QString, std::optional<QString>>> before;
    try {
        for (const auto &[name, value] : records) {
            before.append({name, software.ValueExists(Section, name)
                                     ? std::optional(software.ReadString(Section, name, QString()))
                                     : std::nullopt});
            software.WriteString(Section, name, value);
        }
    } catch (const ERegistryException &error) {
        for (const auto &[name, value] : before) {
            try {
                if (value)
                    software.WriteString(Section, name, *value);
                else
                    software.DeleteKey(Section, name);
            } catch (const ERegistryException &) {
                // The store did not take the new value either.
            }
        }
        const QString reason = StoreReason();
        throw ERegistryException(error.Message() + (reason.isEmpty() ? "" : ": " + reason.toStdString()));
    }
}
