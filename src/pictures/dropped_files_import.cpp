/*
 * Adds several dropped files one by one through PictureImporter and gathers every outcome into an
 * ImportSummary, shown in one message at the end. run first saves pending edits and fixes the
 * importer options. It then asks the large-file question once for the whole drop, and adds each
 * URL under a busy pointer, with a progress window when there is more than one. addOne maps each
 * outcome to a skip reason or counts an addition, remembering the last name and result so that
 * picture is shown afterwards. storeLarge_ and lastAdded_ are reset at each run, so nothing
 * carries over between drops.
 */
#include "dropped_files_import.h"

#include "add_rules.h"

#include "session/command_tracker.h"
#include "session/picture_navigator.h"
#include "session/refusal_text.h"
#include "session/services.h"

#include "imaging/format_rule.h"

#include <QFileInfo>
#include <memory>

namespace {

// Puts the pointer back on every way out.
class BusyPointer {
  public:
    // Sets busy on construction and clears it in the destructor, so a break, return or exception
    // still restores the pointer; copying is deleted so it is cleared only once.
    explicit BusyPointer(PictureNavigator& navigator) : navigator_(navigator) { navigator_.setBusy(true); }
    ~BusyPointer() { navigator_.setBusy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

  private:
    PictureNavigator& navigator_;
};

QString displayName(const QUrl& url) {
    // A local file shows only its file name; when no name comes out, as for a URL ending in a
    // slash, the whole address is shown instead.
    const QString name = url.isLocalFile() ? QFileInfo(url.toLocalFile()).fileName() : url.fileName();
    return name.isEmpty() ? url.toDisplayString(QUrl::PreferLocalFile) : name;
}

// Why a file that could not be read was left out, in the summary's reasons.
std::pair<ImportSummary::Reason, QString> unreadableReason(picture_file::Problem problem) {
    using Reason = ImportSummary::Reason;
    switch (problem) {
    case picture_file::Problem::Folder:
        return {Reason::Unsupported, QStringLiteral("folder")};
    case picture_file::Problem::Link:
        return {Reason::Unsupported, QStringLiteral("link")};
    case picture_file::Problem::NotAFile:
        return {Reason::Unsupported, QStringLiteral("not a file")};
    case picture_file::Problem::Missing:
        return {Reason::Unreadable, QStringLiteral("not found")};
    case picture_file::Problem::Empty:
        return {Reason::Unreadable, QStringLiteral("empty")};
    case picture_file::Problem::TooLargeForMemory:
        return {Reason::TooLarge, QStringLiteral("more than the free memory")};
    case picture_file::Problem::ReadFailed:
    // ReadFailed and None fall through to a plain Unreadable reason with no detail.
    case picture_file::Problem::None:
        break;
    }
    return {Reason::Unreadable, QString()};
}

QString refusedDetail(const db::DbError& error) {
    // A value too long for a named field is told by field and limit: with a limit of 50 the detail
    // ends "longer than 50 characters". Any other refusal uses the error's own description.
    if (error.kind() == db::DbError::Kind::ValueTooLong && !error.field().isEmpty())
        return QStringLiteral("%1 longer than %2 characters")
            .arg(fieldWords(error.field()))
            .arg(error.limit());
    return error.description();
}

} // namespace

DroppedFilesImport::DroppedFilesImport(QWidget& window, Session& session, Services& services,
                                       PictureNavigator& navigator)
    : window_(window), session_(session), services_(services), navigator_(navigator),
      importer_(session, services.clock, services.loader) {}

ImportSummary DroppedFilesImport::run(const QList<QUrl>& urls) {
    const CommandScope command(services_.commands);
    ImportSummary summary;
    navigator_.stopSlideShow();
    // A record with a refused edit stays as it is: adding would have to drop its edits.
    if (!navigator_.saveEdits()) return summary;

    // Every file of the drop is added with the same options: the navigator's BMP compression
    // setting, a picture required, links refused, and large files decided by storeLargeFile.
    PictureImporter::Options options;
    options.compress = navigator_.compressBmpOnAdd();
    options.storeLargeFile = [this](qint64 length) { return storeLargeFile(length); };
    options.requirePicture = true;
    options.links = picture_file::Links::Refuse;
    // Cleared before asking, so the answer from an earlier drop is not reused.
    storeLarge_.reset();
    lastAdded_.clear();
    askLargeFilesUpFront(urls, options.compress);

    {
        const BusyPointer busy(navigator_);
        const int total = int(urls.size());
        std::unique_ptr<Progress> progress;
        // A single file gets no progress window, so it cannot be cancelled.
        if (total > 1) progress = services_.dialogs.progress(&window_, progressTitle(), total);
        for (int i = 0; i < total; ++i) {
            if (progress) {
                // The step is given the file's index before it is added, so the bar shows the
                // files already done.
                progress->step(i, displayName(urls[i]));
                // Stopped: the file added last is whole and stays; the rest are not tried.
                if (progress->cancelled()) {
                    for (int rest = i; rest < total; ++rest)
                        summary.skipped(ImportSummary::Reason::Cancelled, displayName(urls[rest]));
                    break;
                }
            }
            addOne(urls[i], options, summary);
        }
        // The last step to total fills the bar only when the loop was not cancelled.
        if (progress && !progress->cancelled()) progress->step(total, QString());
    }

    // This runs after the inner block has ended, so the busy pointer is cleared and the progress
    // window is gone. lastResult_ lets the picture be shown as it was decoded on import, and it is
    // emptied afterwards so the decoded data is not kept.
    if (!lastAdded_.isEmpty()) showAddedPicture(session_, services_.state, navigator_, lastAdded_, &lastResult_);
    lastResult_ = {};
    // The icon is a warning whenever any file was skipped, cancelled ones included.
    services_.dialogs.message(&window_, summary.text(), {}, MsgButtons::Ok,
                              summary.anySkipped() ? MsgIcon::Exclamation : MsgIcon::Information);
    return summary;
}

void DroppedFilesImport::askLargeFilesUpFront(const QList<QUrl>& urls, bool compress) {
    int count = 0;
    qint64 totalLength = 0;
    // Free memory is read once and used for every file in the check below.
    const qint64 memory = picture_file::memoryAvailable();
    for (const QUrl& url : urls) {
        // Files that are not local are passed over here; addOne reports them as unsupported.
        if (!url.isLocalFile()) continue;
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        // Files left out in any case are not asked about.
        if (info.isSymLink() || !info.isFile() || imaging::isConverterFormat(path) ||
            !picture_file::fitsInMemory(info.size(), memory))
            continue;
        // Only files whose compression decision asks are counted: three such files of 2 MB each
        // give one question with count 3 and a total of 6 MB.
        if (add_rules::compressionDecision(compress, path, info.size()) ==
            add_rules::Compression::AskLargeFile) {
            ++count;
            totalLength += info.size();
        }
    }
    // With no such file storeLarge_ stays empty, so storeLargeFile asks if a file turns out to
    // need it.
    if (count > 0)
        storeLarge_ = services_.dialogs.message(&window_, add_rules::largeFilesQuestion(count, totalLength),
                                                add_rules::largeFileTitle(), MsgButtons::YesNo,
                                                MsgIcon::Exclamation) == MsgResult::Yes;
}

bool DroppedFilesImport::storeLargeFile(qint64 length) {
    // A file that grew past the limit after the drop: asked now, and the answer holds for the rest.
    if (!storeLarge_)
        storeLarge_ = services_.dialogs.message(&window_, add_rules::largeFilesQuestion(1, length),
                                                add_rules::largeFileTitle(), MsgButtons::YesNo,
                                                MsgIcon::Exclamation) == MsgResult::Yes;
    return *storeLarge_;
}

void DroppedFilesImport::addOne(const QUrl& url, const PictureImporter::Options& options,
                                ImportSummary& summary) {
    using Outcome = PictureImporter::Outcome;
    using Reason = ImportSummary::Reason;
    const QString fileName = displayName(url);
    if (!url.isLocalFile()) {
        summary.skipped(Reason::Unsupported, fileName, QStringLiteral("not a file on this computer"));
        return;
    }
    PictureImporter::Source source;
    source.path = url.toLocalFile();
    source.name = add_rules::pictureName(source.path);
    const PictureImporter::Result result = importer_.import(source, options);
    switch (result.outcome) {
    case Outcome::Added:
        summary.added();
        // Overwritten on each addition, so only the last picture added is selected at the end.
        lastAdded_ = source.name;
        lastResult_ = result;
        return;
    case Outcome::Duplicate:
        summary.skipped(Reason::DuplicateName, fileName);
        return;
    case Outcome::Unreadable: {
        const auto [reason, detail] = unreadableReason(result.problem);
        summary.skipped(reason, fileName, detail);
        return;
    }
    case Outcome::TooLarge:
        summary.skipped(Reason::TooLarge, fileName);
        return;
    case Outcome::Unsupported:
        summary.skipped(Reason::Unsupported, fileName, QStringLiteral("cannot be shown"));
        return;
    case Outcome::Refused:
        // The Refused outcome carries the database error that builds its detail.
        summary.skipped(Reason::Refused, fileName, refusedDetail(*result.refusal));
        return;
    }
}
