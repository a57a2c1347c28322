#include "QtIntf.h"

#include <QAbstractEventDispatcher>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <ctime>

namespace {

// The coarse clock costs a few nanoseconds to read; it moves in steps of a few milliseconds, which
// the interval leaves room for.
std::int64_t CoarseMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::int64_t lastPumped = 0;
constexpr std::int64_t PumpInterval = 4;

} // namespace

namespace Clx {

void ProcessMessages()
{
    // The event loop's own runs count too: a handler that the loop has just called has nothing to catch up on.
    static const bool watching = [] {
        if (auto *dispatcher = QAbstractEventDispatcher::instance())
            QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, dispatcher,
                             [] { lastPumped = CoarseMilliseconds(); });
        return true;
    }();
    Q_UNUSED(watching);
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
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [cache = cache_] {
            cache->valid = false;
            cache->hasTextValid = false;
        });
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

bool TClipboard::HasText() const
{
    if (cache_->hasTextValid)
        return cache_->hasText;
    auto *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData() : nullptr;
    const QStringList formats = data ? data->formats() : QStringList();
    cache_->hasText = std::any_of(formats.begin(), formats.end(),
                                  [](const QString &format) { return format.startsWith(QLatin1String("text/plain")); });
    cache_->hasTextValid = true;
    return cache_->hasText;
}

void TClipboard::SetAsText(const QString &text)
{
    if (auto *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    cache_->valid = false;
    cache_->hasTextValid = false;
}

} // namespace Clx
