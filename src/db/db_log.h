#pragma once
// The database layer's log: failures that are not shown to the user.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcDb)
