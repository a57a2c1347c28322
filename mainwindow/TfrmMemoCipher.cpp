// The main window's cipher routines: the text cipher with the progress bar and the stop flag.
#include "TfrmMemo.h"

#include "CodePageText.h"
#include "Forms.h"
#include "TextCipher.h"

namespace {

// Characters enciphered between two looks at the stop flag and the message queue.
constexpr qsizetype StepCharacters = 4096;

} // namespace

QString TfrmMemo::CodeLine(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3)
{
    ProgressPercent = 0;
    ProgressActive = true;
    drawStatusBar();
    const QByteArray in = CodePageText::ToBytes(S);
    const qsizetype length = in.size();
    QByteArray out(4 * length, Qt::Uninitialized);
    TextCipher::Noise noise;
    const auto *from = reinterpret_cast<const std::uint8_t *>(in.constData());
    auto *to = reinterpret_cast<std::uint8_t *>(out.data());
    for (qsizetype at = 0; at < length && !CipherAborted; at += StepCharacters) {
        const qsizetype count = std::min(StepCharacters, length - at);
        UpdateStatusBar();
        ProgressPercent += 100.0 * double(count) / double(length);
        Application->ProcessMessages();
        noise.Reseed();
        TextCipher::Encipher(from + at, std::size_t(count), to + 4 * at, {K1, K2, K3}, noise);
    }
    ProgressActive = false;
    StatusBar->Panel(0).setText(QString());
    const QString result = CipherAborted ? S : CodePageText::FromBytes(out);
    StatusBar->Repaint();
    return result;
}

QString TfrmMemo::DeCodeLine(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3)
{
    ProgressPercent = 0;
    ProgressActive = true;
    drawStatusBar();
    const QByteArray in = CodePageText::ToBytes(S);
    const qsizetype length = in.size();
    QByteArray out(qsizetype(TextCipher::DecipheredLength(std::size_t(length))), Qt::Uninitialized);
    const auto *from = reinterpret_cast<const std::uint8_t *>(in.constData());
    auto *to = reinterpret_cast<std::uint8_t *>(out.data());
    constexpr qsizetype step = 4 * StepCharacters; // whole groups
    for (qsizetype at = 0; at + 1 < length && !CipherAborted; at += step) {
        const qsizetype count = std::min(step, length - at);
        UpdateStatusBar();
        ProgressPercent += 100.0 * double(count) / double(length);
        Application->ProcessMessages();
        TextCipher::Decipher(from + at, std::size_t(count), to + at / 4, {K1, K2, K3});
    }
    ProgressActive = false;
    StatusBar->Panel(0).setText(QString());
    const QString result = CipherAborted ? S : CodePageText::FromBytes(out);
    StatusBar->Repaint();
    return result;
}

bool TfrmMemo::Gecodeerd() const
{
    return RegelGecodeerd(Memo->Text());
}

bool TfrmMemo::RegelGecodeerd(const QString &S) const
{
    const QByteArray bytes = CodePageText::ToBytes(S);
    return TextCipher::CountsAsEnciphered(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                          std::size_t(bytes.size()));
}
