#include "MailSettings.h"

#include "Registry.h"
#include "TfrmMemo.h"
#include "VersionRecord.h"

#include <QStringList>

namespace MailSettings {

namespace {

const QString Section = QStringLiteral("Quorvelix");
constexpr KeyTriple BuiltInSendKey{41, 13, 77};
constexpr KeyTriple BuiltInReceiveKey{29, 19, 151};

KeyTriple Stored(const QString &name, KeyTriple builtIn)
{
    const QStringList parts =
        TRegIniFile(QStringLiteral("Software")).ReadString(Section, name, QString()).split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return builtIn;
    bool ok[3] = {};
    const int k1 = parts[0].toInt(&ok[0]), k2 = parts[1].toInt(&ok[1]), k3 = parts[2].toInt(&ok[2]);
    const bool inRange =
        ok[0] && ok[1] && ok[2] && k1 >= 5 && k1 <= 127 && k2 >= 7 && k2 <= 31 && k3 >= 10 && k3 <= 254;
    if (!inRange || (k2 == 7 && k1 > 32))
        return builtIn;
    return {std::uint8_t(k1), std::uint8_t(k2), std::uint8_t(k3)};
}

} // namespace

KeyTriple SendSettingsKey()
{
    return Stored(QStringLiteral("SendSettingsKey"), BuiltInSendKey);
}

KeyTriple ReceiveSettingsKey()
{
    return Stored(QStringLiteral("ReceiveSettingsKey"), BuiltInReceiveKey);
}

QString Read(TRegIniFile &store, const QString &name, KeyTriple key)
{
    return frmMemo->DeCodeLineAtOnce(store.ReadString(Section, name, QString()), key.Key1, key.Key2, key.Key3);
}

void Write(TRegIniFile &store, const QString &name, const QString &text, KeyTriple key)
{
    store.WriteString(Section, name, frmMemo->CodeLineAtOnce(text, key.Key1, key.Key2, key.Key3));
}

QString XMailer()
{
    const QString version = GetVersionString();
    const QString builtIn = version.isEmpty() ? QStringLiteral("Quorvelix") : QStringLiteral("Quorvelix ") + version;
    return TRegIniFile(QStringLiteral("Software")).ReadString(Section, QStringLiteral("XMailer"), builtIn);
}

} // namespace MailSettings
