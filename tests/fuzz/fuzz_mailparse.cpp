// Any bytes as a fetched message: an answer without reading outside them, the same text whether
// attachments are decoded or not. Any bytes as the lines of a body: the composed message gives
// them back after its extra empty line.
#include "CodePageText.h"
#include "MailMessage.h"

#include <cstdint>
#include <cstdlib>

namespace {

void ParseBoth(const QByteArray &raw)
{
    const MailMessage::Fetched all = MailMessage::Parse(raw, true);
    const MailMessage::Fetched text = MailMessage::Parse(raw, false);
    if (text.Body != all.Body || text.Subject != all.Subject || text.From != all.From || !text.Attachments.isEmpty())
        std::abort();
}

void BodyRoundTrip(const QByteArray &raw)
{
    MailMessage::TPostMessage message;
    message.Body = CodePageText::FromBytes(raw).split(u'\n');
    const MailMessage::Fetched back = MailMessage::Parse(MailMessage::Compose(message, "us-ascii"), false);
    if (back.Body != QStringList{QString()} + message.Body)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    // A copy of its own, so that the sanitizer sees the input's exact end.
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    ParseBoth(raw);
    BodyRoundTrip(raw);
    return 0;
}
