#pragma once

#include <QString>

#include <memory>

#define QTINTF_EXPORT __attribute__((visibility("default")))

// The interface library that the main program loads at start: the application pump and the
// clipboard (the printer joins with the editor commands).
namespace Clx {

// Processes pending events when about 4 ms have passed since it last did; otherwise returns at
// once, so that long loops can call it on every step and still never leave the window waiting 10 ms.
QTINTF_EXPORT void ProcessMessages();

// The clipboard as the main window polls it. Its text is cached between changes, so that a poll
// every 10 ms does not ask the desktop each time.
class QTINTF_EXPORT TClipboard
{
public:
    TClipboard();
    QString AsText() const;
    // Whether the clipboard offers text, asked of its formats only (another program's text may be
    // megabytes, which would all be fetched to tell), and once a change: asking the desktop is a round trip.
    bool HasText() const;
    void SetAsText(const QString &text);

private:
    struct Cache
    {
        QString text;
        bool valid = false;
        bool hasText = false;
        bool hasTextValid = false;
    };
    std::shared_ptr<Cache> cache_ = std::make_shared<Cache>();
};

} // namespace Clx
