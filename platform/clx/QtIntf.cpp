#include "QtIntf.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <ctime>

namespace {

// The coarse clock costs a few nanoseconds to read; its resolution of a few milliseconds is enough.
std::int64_t CoarseMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t lastPumped = 0;
constexpr std::int64_t PumpInterval = 10;

} // namespace

namespace Clx {

void ProcessMessages()
{
    const std::int64_t now = CoarseMilliseconds();
    if (now - lastPumped < PumpInterval)
        return;
    lastPumped = now;
    QCoreApplication::processEvents();
    lastPumped = CoarseMilliseconds();
}

TClipboard::TClipboard()
{
    if (auto *clipboard = QGuiApplication::clipboard())
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [cache = cache_] { cache->valid = false; });
}

QString TClipboard::AsText() const
{
    if (!cache_->valid) {
        auto *clipboard = QGuiApplication::clipboard();
        cache_->text = clipboard ? clipboard->text() : QString();
        cache_->valid = true;
    }
    return cache_->text;
}

void TClipboard::SetAsText(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    cache_->valid = false;
}

} // namespace Clx
