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

// What both routines share: the bar from 0, the input in steps of `stepSize` characters (the last
// one shorter), each after a look at the message queue, and the input itself back once stopped. Each
// step converts only its own characters, so no step keeps the message queue waiting.
QString RunSteps(TfrmMemo &form, const QString &S, qsizetype stepSize, qsizetype outPerStep, qsizetype outLength,
                 qsizetype minimum, const Step &step)
{
    ProgressPercent = 0;
    ProgressActive = true;
    form.drawStatusBar();
    const qsizetype length = S.size();
    // Room to spare at the end, so that typing in the editor's long line does not move it whole.
    QString result;
    result.reserve(outLength + StepCharacters);
    result.resize(outLength);
    QByteArray in(stepSize, Qt::Uninitialized), out(outPerStep, Qt::Uninitialized);
    auto *from = reinterpret_cast<std::uint8_t *>(in.data());
    auto *to = reinterpret_cast<std::uint8_t *>(out.data());
    for (qsizetype at = 0, stepNumber = 0; at + minimum <= length && !CipherAborted; at += stepSize, ++stepNumber) {
        const qsizetype count = std::min(stepSize, length - at);
        form.UpdateStatusBar();
        ProgressPercent += 100.0 * double(count) / double(length);
        Application->ProcessMessages();
        CodePageText::ToBytes(QStringView(S).mid(at, count), in.data());
        const qsizetype written = step(from, count, to);
        CodePageText::FromBytes(out.constData(), written, result.data() + stepNumber * outPerStep);
    }
    ProgressActive = false;
    form.StatusBar->Panel(0).setText(QString());
    form.StatusBar->Repaint();
    return CipherAborted ? S : result;
}

} // namespace

QString TfrmMemo::CodeLine(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3)
{
    TextCipher::Noise noise;
    return RunSteps(*this, S, StepCharacters, 4 * StepCharacters, 4 * S.size(), 1,
                    [&](const std::uint8_t *in, qsizetype count, std::uint8_t *out) {
                        noise.Reseed();
                        TextCipher::Encipher(in, std::size_t(count), out, {K1, K2, K3}, noise);
                        return 4 * count;
                    });
}

QString TfrmMemo::DeCodeLine(const QString &S, std::uint8_t K1, std::uint8_t K2, std::uint8_t K3)
{
    // Steps of whole groups; a group needs two bytes at least.
    return RunSteps(*this, S, 4 * StepCharacters, StepCharacters,
                    qsizetype(TextCipher::DecipheredLength(std::size_t(S.size()))), 2,
                    [&](const std::uint8_t *in, qsizetype count, std::uint8_t *out) {
                        return qsizetype(TextCipher::Decipher(in, std::size_t(count), out, {K1, K2, K3}));
                    });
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
