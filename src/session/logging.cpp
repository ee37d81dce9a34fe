/*
 * Defines the header's logging categories; logging rules can filter each one by its corvanta.*
 * name.
 */
#include "session/logging.h"

Q_LOGGING_CATEGORY(lcSession, "corvanta.session")
Q_LOGGING_CATEGORY(lcApp, "corvanta.app")
Q_LOGGING_CATEGORY(lcPictures, "corvanta.pictures")
Q_LOGGING_CATEGORY(lcViewers, "corvanta.viewers")
Q_LOGGING_CATEGORY(lcMaintenance, "corvanta.maintenance")
