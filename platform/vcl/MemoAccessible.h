#pragma once

#include <QString>

class TMemo;

// The editor's text, caret and selection as screen readers ask for them.
void InstallMemoAccessible();
void NotifyMemoCaret(TMemo *memo);
void NotifyMemoChanged(TMemo *memo, qsizetype offset, const QString &removed, const QString &inserted);
