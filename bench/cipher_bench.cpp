// The text cipher alone, and the whole Encrypt and Decrypt commands in the real window (offscreen),
// against what the editor alone needs to take and paint the same result.
#include "Forms.h"
#include "MainProgramBlock.h"
#include "Pump.h"
#include "QtIntf.h"
#include "TextCipher.h"
#include "TfrmMemo.h"

#include <QFile>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

const TextCipher::Keys Keys{23, 11, 101};

QByteArray Plain(qsizetype size)
{
    QFile file(QStringLiteral(QUORVELIX_CORPUS_DIR "/" QUORVELIX_CORPUS_TEXT));
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll().replace("\r", "");
    QByteArray plain;
    while (plain.size() < size)
        plain += text;
    return plain.left(size);
}

void CipherEncipher(benchmark::State &state)
{
    const QByteArray in = Plain(1 << 20);
    std::vector<std::uint8_t> out(4 * std::size_t(in.size()));
    TextCipher::Noise noise;
    for (auto _ : state) {
        TextCipher::Encipher(reinterpret_cast<const std::uint8_t *>(in.constData()), std::size_t(in.size()), out.data(),
                             Keys, noise);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * in.size());
}

void CipherDecipher(benchmark::State &state)
{
    const QByteArray plain = Plain(1 << 18);
    std::vector<std::uint8_t> in(4 * std::size_t(plain.size()));
    TextCipher::Noise noise;
    TextCipher::Encipher(reinterpret_cast<const std::uint8_t *>(plain.constData()), std::size_t(plain.size()),
                         in.data(), Keys, noise);
    std::vector<std::uint8_t> out(plain.size());
    for (auto _ : state) {
        TextCipher::Decipher(in.data(), in.size(), out.data(), Keys);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t(in.size()));
}

void Painted()
{
    frmMemo->Memo->viewport()->repaint();
}

// From the click until the editor holds and has painted the result; key 4 at 1: two rounds.
void EncryptCommand(benchmark::State &state)
{
    const QString plain = QString::fromLatin1(Plain(state.range(0)));
    frmMemo->Scale4->setPosition(1);
    for (auto _ : state) {
        state.PauseTiming();
        frmMemo->Memo->SetText(plain);
        Painted();
        state.ResumeTiming();
        QTest::mouseClick(frmMemo->imgBtnCoderen, Qt::LeftButton);
        Painted();
    }
    state.counters["result"] = double(frmMemo->Memo->TextLength());
}

void DecryptCommand(benchmark::State &state)
{
    frmMemo->Scale4->setPosition(1);
    frmMemo->Memo->SetText(QString::fromLatin1(Plain(state.range(0))));
    QTest::mouseClick(frmMemo->imgBtnCoderen, Qt::LeftButton);
    const QString cipher = frmMemo->Memo->Text();
    for (auto _ : state) {
        state.PauseTiming();
        frmMemo->Memo->SetText(cipher);
        Painted();
        state.ResumeTiming();
        QTest::mouseClick(frmMemo->imgButtonDecoderen, Qt::LeftButton);
        Painted();
    }
}

// What the editor alone needs to take and paint the Encrypt command's result.
void EditorTakesResult(benchmark::State &state)
{
    frmMemo->Scale4->setPosition(1);
    frmMemo->Memo->SetText(QString::fromLatin1(Plain(state.range(0))));
    QTest::mouseClick(frmMemo->imgBtnCoderen, Qt::LeftButton);
    const QString result = frmMemo->Memo->Text();
    for (auto _ : state) {
        state.PauseTiming();
        frmMemo->Memo->Clear();
        Painted();
        state.ResumeTiming();
        frmMemo->Memo->SetText(result);
        Painted();
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application(argc, argv);
    application.Params = QStringList{argv[0]};
    SetProcessMessages(&Clx::ProcessMessages);
    Application->SetTitle(QStringLiteral("Quorvelix"));
    CreateForms();
    frmMemo->show();
    if (!QTest::qWaitForWindowExposed(frmMemo))
        return 1;
    QTest::qWait(200); // the clear that follows start-up

    BENCHMARK(CipherEncipher)->Unit(benchmark::kMillisecond);
    BENCHMARK(CipherDecipher)->Unit(benchmark::kMillisecond);
    for (int size : {16 << 10, 64 << 10, 256 << 10}) {
        benchmark::RegisterBenchmark("EncryptCommand", EncryptCommand)->Arg(size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("EditorTakesResult", EditorTakesResult)->Arg(size)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("DecryptCommand", DecryptCommand)->Arg(size)->Unit(benchmark::kMillisecond);
    }
    std::printf("Data: %s (%s)\n", QUORVELIX_CORPUS_NAME, QUORVELIX_CORPUS_DIR);
    std::fflush(stdout);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
