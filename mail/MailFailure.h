#pragma once

#include <QString>

#include <exception>

// A few words for the status bar on what made a mail command fail.
QString MailFailureText(std::exception_ptr failure);
