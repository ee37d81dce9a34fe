#pragma once
// Where failures that are not shown to the user are written.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcSession)
Q_DECLARE_LOGGING_CATEGORY(lcApp)
Q_DECLARE_LOGGING_CATEGORY(lcPictures)
Q_DECLARE_LOGGING_CATEGORY(lcViewers)
Q_DECLARE_LOGGING_CATEGORY(lcMaintenance)
