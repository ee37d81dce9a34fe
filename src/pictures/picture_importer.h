#pragma once
// The steps shared by every way a picture comes in (Add Picture, paste, dropped files): the file read
// whole, the compression decision, the conversion in memory and the new record stored in Adodc3.
// One picture in, one record out, and a typed result; it shows nothing, so each caller tells the user
// in its own way.
#include "picture_file.h"

#include "db/db_error.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class Clock;
class PictureNavigator;
class Session;
struct ProgramState;
namespace imaging {
class PictureLoader;
}

class PictureImporter {
  public:
    enum class Outcome {
        Added,
        Duplicate,   // the name is taken (names are compared without case)
        Unreadable,  // empty, gone, not a plain file, or a conversion that could not read it
        TooLarge,    // a large BMP the user chose not to store uncompressed
        Unsupported, // not a picture that can be shown (only where pictures are required)
        Refused,     // the database refused a value, e.g. a name longer than its field
    };
    struct Result {
        Outcome outcome = Outcome::Added;
        picture_file::Problem problem = picture_file::Problem::None; // why a file was unreadable
        std::optional<db::DbError> refusal;                          // Duplicate and Refused
        // Added: the new record, and its picture (and natural size) when it was decoded on the way in
        // from the very bytes stored (null otherwise), so that showing it need not decode them again.
        qint64 id = 0;
        QImage picture;
        QSize natural;
    };

    // What comes in: a file, or a picture pasted from the clipboard.
    struct Source {
        QString path; // decides the stored type and the compression; read unless pasted
        QString name; // the new record's name
        // The picture as decoded already (pasted, or shown while adding; null when not): whole, or
        // fitted into a box from its natural size (invalid: that of picture); and a pasted picture as a
        // BMP file's bytes.
        QImage picture;
        QSize natural;
        std::optional<QByteArray> pastedBmp;
        // The file as read already by the caller that showed it; read here when not.
        std::optional<picture_file::Read> read;
    };

    struct Options {
        bool compress = false; // the "BMP Compression" option
        // Asked for a BMP over 3,000,000 bytes while compression is off (the length in bytes); false
        // leaves the file out as too large.
        std::function<bool(qint64 length)> storeLargeFile;
        // Refuse, as Unsupported, a file whose picture cannot be decoded (otherwise it is stored as
        // it is and shows as "View File"). Decoding then reports nothing.
        bool requirePicture = false;
        picture_file::Links links = picture_file::Links::Follow;
    };

    PictureImporter(Session& session, Clock& clock, imaging::PictureLoader& loader);

    // Adds one new record; Adodc3 then stands on it (Added) or where it stood before. The data
    // control is not refreshed: showAddedPicture does that once the caller has added what it adds.
    Result import(const Source& source, const Options& options);

  private:
    // The bytes to store and their type; or why there are none.
    struct Stored {
        QByteArray bytes;
        QString extension;
        QImage picture; // decoded, when it was, whole or fitted: the thumbnail is made from it
        QSize natural;
        bool asRead = true; // the bytes are the file's own, not converted
    };
    Result prepare(const Source& source, const Options& options, Stored& stored);
    Result store(const QString& name, Stored stored);

    Session& session_;
    Clock& clock_;
    imaging::PictureLoader& loader_;
};

// After adding: the pictures read again, the list built again and the picture called name selected
// and shown, at its sorted place or as the last one; where a category filter hides it the list stays
// where it was built. added, when given, is the import's result: a picture it decoded is shown as it
// is rather than decoded again.
void showAddedPicture(Session& session, const ProgramState& state, PictureNavigator& navigator,
                      const QString& name, const PictureImporter::Result* added = nullptr);
