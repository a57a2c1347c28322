#pragma once

// The mail message as the SMTP component sends it and as the POP3 component reads it back.
#include "MailReader.h"
#include "MailWriter.h"
