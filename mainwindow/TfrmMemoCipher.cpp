// The main window's cipher routines: the text cipher with the progress bar and the stop flag.
#include "TfrmMemo.h"

#include "CodePageText.h"
#include "Forms.h"
#include "TextCipher.h"

#include <functional>

namespace {

// Characters enciphered between two looks at the stop flag and the message queue.
constexpr qsizetype StepCharacters = 4096;

// Enciphers or deciphers `count` bytes; returns the bytes written.
using Step = std::function<qsizetype(const std::uint8_t *in, qsizetype count, std::uint8_t *out)>;

// Pumped: the progress bar from 0, each step after a look at the message queue, and the input
// itself back once stopped. AtOnce: none of these, for a short text handled inside an input event,
// where the message loop must not run (a mouse press not yet delivered would meet its own release
// first), and where a running command's bar stays as it is.
enum class Steps { Pumped, AtOnce };

// What both routines share: the input in steps of `stepSize` characters (the last one shorter), and
// status panel 0 emptied at the end. Each step converts only its own characters, so no step keeps the
// message queue waiting.
QString RunSteps(TfrmMemo &form, const QString &S, qsizetype stepSize, qsizetype outPerStep, qsizetype outLength,
                 qsizetype minimum, const Step &step, Steps steps)
{
    const bool pumped = steps == Steps::Pumped;
    const auto stopped = [pumped] { return pumped && CipherAborted; };
    if (pumped) {
        ProgressPercent = 0;
        ProgressActive = true;
        form.drawStatusBar();
    }
    const qsizetype length = S.size();
    // Room to spare at the end, so that typing in the editor's long line does not move it whole.
    QString result;
    result.reserve(outLength + StepCharacters);
    result.resize(outLength);
    QByteArray in(stepSize, Qt::Uninitialized), out(outPerStep, Qt::Uninitialized);
    auto *from = reinterpret_cast<std::uint8_t *>(in.data());
    auto *to = reinterpret_cast<std::uint8_t *>(out.data());
    for (qsizetype at = 0, stepNumber = 0; at + minimum <= length && !stopped(); at += stepSize, ++stepNumber) {
        const qsizetype count = std::min(stepSize, length - at);
        if (pumped) {
            form.UpdateStatusBar();
            ProgressPercent += 100.0 * double(count) / double(length);
            Application->ProcessMessages();
        }
        CodePageText::ToBytes(QStringView(S).mid(at, count), in.data());
        const qsizetype written = step(from, count, to);
        CodePageText::FromBytes(out.constData(), written, result.data() + stepNumber * outPerStep);
    }
    if (pumped)
        ProgressActive = false;
    form.StatusBar->Panel(0).setText(QString());
    form.StatusBar->Repaint();
    return stopped() ? S : result;
}

QString Encipher(TfrmMemo &form, const QString &S, TextCipher::Keys keys, Steps steps)
{
    TextCipher::Noise noise;
    return RunSteps(
        form, S, StepCharacters, 4 * StepCharacters, 4 * S.size(), 1,
        [&](const std::uint8_t *in, qsizetype count, std::uint8_t *out) {
            noise.Reseed();
            TextCipher::Encipher(in, std::size_t(count), out, keys, noise);
            return 4 * count;
        },
        steps);
}

QString Decipher(TfrmMemo &form, const QString &S, TextCipher::Keys keys, Steps steps)
{
    // Steps of whole groups; a group needs two bytes at least.
    return RunSteps(
        form, S, 4 * StepCharacters, StepCharacters, qsizetype(TextCipher::DecipheredLength(std::size_t(S.size()))), 2,
        [&](const std::uint8_t *in, qsizetype count, std::uint8_t *out) {
            return qsizetype(TextCipher::Decipher(in, std::size_t(count), out, keys));
        },
        steps);
}

} // namespace

QString TfrmMemo::CodeLine(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3)
{
    return Encipher(*this, S, {K1, K2, K3}, Steps::Pumped);
}

QString TfrmMemo::DeCodeLine(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3)
{
    return Decipher(*this, S, {K1, K2, K3}, Steps::Pumped);
}

QString TfrmMemo::CodeLineAtOnce(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3)
{
    return Encipher(*this, S, {K1, K2, K3}, Steps::AtOnce);
}

QString TfrmMemo::DeCodeLineAtOnce(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3)
{
    return Decipher(*this, S, {K1, K2, K3}, Steps::AtOnce);
}

bool TfrmMemo::Gecodeerd() const
{
    return RegelGecodeerd(Memo->Text());
}

bool TfrmMemo::RegelGecodeerd(const QString &S) const
{
    // Slice by slice through a small buffer, with a look at the message queue between slices, as the
    // text can be many megabytes; a slice is whole groups.
    constexpr qsizetype Slice = 1 << 16;
    if (S.isEmpty())
        return false;
    QByteArray bytes(std::min(Slice, S.size()), Qt::Uninitialized);
    for (qsizetype at = 0; at < S.size(); at += Slice) {
        if (at > 0)
            Application->ProcessMessages();
        const qsizetype count = std::min(Slice, S.size() - at);
        CodePageText::ToBytes(QStringView(S).mid(at, count), bytes.data());
        if (!TextCipher::CountsAsEnciphered(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                            std::size_t(count)))
            return false;
    }
    return true;
}
