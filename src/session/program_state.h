#pragma once
// The program-wide values shared between windows; owned by Module1, empty at start.
#include <QString>

struct ProgramState {
    bool ExitOnUnload = false;
    QString SessionPassword;      // the stored password hash accepted or set during this run
    bool bThumbnailsOpen = false;
    int ReselectPosition = 0;
    bool SortByName = false;
    bool FilterByCategory = false;
    QString FilterCategory;
    int ThumbStartPosition = 0;   // 0: not used yet
    QString SlideTimeFrom;
    bool bThumbPageReload = false;
    QString ThumbReturn;
    bool damageReported = false; // the user has been told once this run that the database is damaged
};
