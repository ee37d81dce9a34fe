/*
 * Defines the logging category under which the database layer's warnings are written.
 */
#include "db_log.h"

Q_LOGGING_CATEGORY(lcDb, "corvanta.db")
