#include "sms/SmsSeeker.h"

#include "carve/StateTrees.h"
#include "common/FileSystemFacility.h"
#include "common/StringFacility.h"
#include "sms/RepeatedRows.h"
#include "sms/SmsSourceDbDao.h"
#include "sms/SmsTargetDbDao.h"
#include "sqlite/SqliteAssistant.h"
#include "common/Timer.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <deque>
#include <future>
#include <tuple>
#include <utility>

namespace quelt {
namespace sqlite {
namespace isms {

using baseapi::SqliteAssistant;
using common::Incident;

namespace {

const char *const SOURCE = "src/SmsSeeker";

// Live messages read and saved at a time.
const unsigned MESSAGE_BATCH = 5000;

using MessageBatch = std::vector<std::shared_ptr<SmsMessage>>;

// Runs an action when it goes out of scope, however the scope is left.
template <class Action>
class AtExit {
public:
    explicit AtExit(Action action) : action_(std::move(action)) {}
    ~AtExit() { action_(); }
    AtExit(const AtExit &) = delete;
    AtExit &operator=(const AtExit &) = delete;

private:
    Action action_;
};

// Passes batches of live messages from the thread that reads them to the
// thread that saves them. It holds two at most, so that reading runs a
// little ahead of saving and the live history is never held whole.
class BatchHandOver {
public:
    // Waits for room; false when the taker has stopped.
    bool put(MessageBatch &batch)
    {
        std::unique_lock<std::mutex> guard(lock_);
        room_.wait(guard, [this] { return batches_.size() < CAPACITY || stopped_; });
        if (stopped_)
            return false;
        batches_.push_back(std::move(batch));
        ready_.notify_one();
        return true;
    }
    // No batch follows.
    void finish()
    {
        std::lock_guard<std::mutex> guard(lock_);
        finished_ = true;
        ready_.notify_one();
    }
    // Waits for a batch; false once the reader has finished and every
    // batch is taken.
    bool take(MessageBatch &batch)
    {
        std::unique_lock<std::mutex> guard(lock_);
        ready_.wait(guard, [this] { return !batches_.empty() || finished_; });
        if (batches_.empty())
            return false;
        batch = std::move(batches_.front());
        batches_.pop_front();
        room_.notify_one();
        return true;
    }
    // The taker wants no more batches.
    void stop()
    {
        std::lock_guard<std::mutex> guard(lock_);
        stopped_ = true;
        room_.notify_one();
    }

private:
    static const size_t CAPACITY = 2;
    std::mutex lock_;
    std::condition_variable room_;
    std::condition_variable ready_;
    std::deque<MessageBatch> batches_;
    bool finished_ = false;
    bool stopped_ = false;
};

// Notes the rows of a batch of the live message read and leaves in it the
// messages that it keeps: no row that holds no message, no repeat.
void keepMessages(MessageBatch &batch, RepeatedRows &repeated, LiveReadRows &rows)
{
    MessageBatch kept;
    kept.reserve(batch.size());
    for (auto &message : batch) {
        const bool keep = SmsSourceDbDao::holdsMessage(*message) && !repeated.repeats(*message);
        rows.add(message->getRowId(), keep);
        if (keep)
            kept.push_back(std::move(message));
    }
    batch.swap(kept);
}

} // namespace

SmsSeeker::SmsSeeker(const std::string &sourcePath, const std::string &targetPath, common::Logger *logger,
                     const std::string &walPath)
    : sourcePath_(sourcePath), walPath_(walPath), targetPath_(targetPath), logger_(logger)
{
}

SmsSeeker::~SmsSeeker()
{
    reset();
}

void SmsSeeker::reset()
{
    source_.close();
    sourceDb_ = nullptr;
    database_.close();
    data_.reset();
    SmsTargetDbDao::releaseStatements(targetDb_);
    SqliteAssistant::closeDatabase(targetDb_);
    targetDb_ = nullptr;
}

void SmsSeeker::seek(unsigned threads, Incident &incident)
{
    threads = std::max(1u, threads);
    common::Timer timer;
    auto begin = [&timer](auto &callbacks, auto... values) {
        if (callbacks.begin)
            callbacks.begin(values...);
        timer.start();
    };
    auto end = [&timer](auto &callbacks, auto... values) {
        if (callbacks.end)
            callbacks.end(timer.elapsed(), values...);
    };
    // Runs one step; false when it failed (its end callback is then skipped).
    auto step = [&](auto &callbacks, auto run, auto results) {
        begin(callbacks);
        run();
        if (!incident.succeeded())
            return false;
        std::apply([&](auto... values) { end(callbacks, values...); }, results());
        return true;
    };
    auto none = [] { return std::tuple<>(); };

    if (!step(openSourceDbCallbacks_, [&] { openSourceDb(incident); }, none))
        return;
    // The message carving skips the copies of live messages by their dates:
    // these are read while the file is read and walked.
    PendingKeys liveKeys = readLiveMessageKeys(std::launch::async);
    if (!step(createTargetDbCallbacks_, [&] { createTargetDb(incident); }, none) ||
        !step(openDatabaseCallbacks_, [&] { openDatabase(incident); },
              [&] { return std::make_tuple(database_.getPageSize(), database_.getPages()); }) ||
        !step(readDatabaseDataCallbacks_, [&] { readDatabaseData(incident); }, [&] {
            return std::make_tuple(static_cast<uint64_t>(database_.getPages()) *
                                   database_.getPageSize());
        }))
        return;

    std::vector<std::shared_ptr<SmsHandle>> liveHandles;
    if (!step(selectSmsHandlesCallbacks_, [&] { liveHandles = selectSmsHandles(incident); },
              [&] { return std::make_tuple(static_cast<uint32_t>(liveHandles.size())); }))
        return;
    buildUndeletedHandlesIndex(liveHandles);

    // The handles and the messages are carved on threads of their own while
    // the live messages are read and saved: all only read the same
    // immutable file. The carved messages are held back until the live
    // ones are saved, so that they follow them in the result database. The
    // steps still end, and report, in their order.
    begin(seekSmsHandlesCallbacks_, static_cast<uint32_t>(threads));
    common::Timer handleTimer;
    Incident handleIncident;
    auto handleCarving = std::async(std::launch::async, [&] {
        auto carved = seekSmsHandles(threads, handleIncident);
        return std::make_pair(std::move(carved), handleTimer.elapsed());
    });
    if (seekSmsMessagesCallbacks_.begin)
        seekSmsMessagesCallbacks_.begin(static_cast<uint32_t>(threads));
    common::Timer messageTimer;
    // A failed carving leaves the live messages: it is kept, not returned.
    Incident carving;
    std::atomic<bool> liveSaved{false};
    MessageHandlers messageHandlers;
    auto messageCarving = std::async(std::launch::async, [&] {
        return carveSmsMessages(threads, &liveSaved, liveKeys, true, messageHandlers, carving);
    });
    LiveMessagesRun live = selectAndSaveSmsMessages();
    // After a failure the carved messages are never written.
    liveSaved.store(live.incident.succeeded(), std::memory_order_release);
    auto carvedHandles = handleCarving.get();
    const unsigned carved = messageCarving.get();
    if (!handleIncident.succeeded()) {
        incident = handleIncident;
        return;
    }
    if (seekSmsHandlesCallbacks_.end)
        seekSmsHandlesCallbacks_.end(carvedHandles.second,
                                     static_cast<uint32_t>(carvedHandles.first.size()));
    bool handleReadDeparts = false;
    liveHandles = mendLiveHandles(handleReadDeparts);
    std::vector<std::shared_ptr<SmsHandle>> handles;
    mergeSmsHandles(liveHandles, carvedHandles.first, handles);
    noteHandlesOfDeletedRecords(liveHandles, carvedHandles.first, live.handles, handleReadDeparts);
    takeIndexedHandles(live.handles, handles);

    if (!step(saveSmsHandlesCallbacks_, [&] { saveSmsHandlesToTargerDb(handles, incident); }, none))
        return;
    if (!live.incident.succeeded()) {
        incident = live.incident;
        return;
    }
    if (selectSmsMessagesCallbacks_.end)
        selectSmsMessagesCallbacks_.end(live.selectMs, live.count);
    if (saveSmsMessagesCallbacks_.end)
        saveSmsMessagesCallbacks_.end(live.saveMs);

    for (auto &handler : messageHandlers)
        handler->flush();
    mendLiveRead(messageHandlers);
    if (seekSmsMessagesCallbacks_.end)
        seekSmsMessagesCallbacks_.end(messageTimer.elapsed(), static_cast<uint32_t>(carved));
    if (!carving.succeeded())
        recordCarvingLoss(0, carving);
    seekChats(threads);
    // The file image has served: it goes before the result database is
    // indexed, so that the two never take memory at once.
    data_.reset();
    database_.close();

    begin(postProcessCallbacks_);
    postProcess(incident);
    end(postProcessCallbacks_);
}

SmsSeeker::LiveMessagesRun SmsSeeker::selectAndSaveSmsMessages()
{
    if (selectSmsMessagesCallbacks_.begin)
        selectSmsMessagesCallbacks_.begin();
    if (saveSmsMessagesCallbacks_.begin)
        saveSmsMessagesCallbacks_.begin();
    LiveMessagesRun run;
    BatchHandOver handOver;
    Incident readIncident;
    bool readUnderWay = false;
    // One thread reads while this one saves what it has read.
    auto reading = std::async(std::launch::async, [&] {
        AtExit finishing([&handOver] { handOver.finish(); });
        uint64_t selectMs = 0;
        common::Timer timer;
        RepeatedRows repeated;
        if (SmsChatDao::declarationDeparts(sourceDb_, "message")) {
            readIncident = SmsChatDao::departingDeclaration("message");
            return selectMs;
        }
        SmsSourceDbDao::selectSmsMessagesInBatches(
            sourceDb_, MESSAGE_BATCH,
            [&](MessageBatch &batch) {
                keepMessages(batch, repeated, messageRead_.rows());
                selectMs += timer.elapsed();
                bool wanted = handOver.put(batch);
                timer.start();
                return wanted;
            },
            readUnderWay, readIncident);
        return selectMs;
    });
    // Whatever ends the saving, the reader is not left waiting for room.
    AtExit stopping([&handOver] { handOver.stop(); });
    MessageBatch batch;
    while (handOver.take(batch)) {
        common::Timer timer;
        saveSmsMessagesToTargerDb(batch, run.incident);
        run.saveMs += timer.elapsed();
        if (!run.incident.succeeded())
            break;
        // The live messages are the result's first rows, numbered from 1 in
        // the order read: mendLiveRead finds them so.
        assert(batch.empty() || batch.front()->getRcSmsId() == static_cast<long long>(run.count) + 1);
        run.count += static_cast<uint32_t>(batch.size());
        for (const auto &message : batch) {
            if (message->hasHandleId())
                run.handles.insert(message->getHandleId());
        }
    }
    handOver.stop();
    run.selectMs = reading.get();
    if (run.incident.succeeded()) {
        run.incident = readIncident;
        keepCutShortRead(readUnderWay || failsOnDamage("message"), run.incident);
    }
    return run;
}

void SmsSeeker::openSourceDb(Incident &incident)
{
    reset();
    {
        std::lock_guard<std::mutex> guard(lossLock_);
        carvingIncident_.reset();
        lostPages_ = 0;
    }
    liveReadIncident_.reset();
    departures_.clear();
    handleRows_ = PlacedRows<std::shared_ptr<SmsHandle>>("handle");
    handleWalk_ = PageMap::TableWalk();
    handleOwnLive_ = OwnLiveRows<std::shared_ptr<SmsHandle>>();
    messageRead_.clear();
    messageWalk_ = PageMap::TableWalk();
    source_ = openSource(incident);
    sourceDb_ = source_.get();
}

baseapi::SqliteConnection SmsSeeker::openSource(Incident &incident)
{
    if (walPath_.empty())
        return baseapi::SqliteConnection::openReadOnly(sourcePath_, incident);
    // SQLite reads the page image the log gives, loaded once for the
    // connections and the carving alike; a file whose header this reader
    // refuses is SQLite's to judge, without the log.
    if (database_.getDbFilename().empty()) {
        Incident opened;
        database_.open(sourcePath_, walPath_, opened);
        if (!opened.succeeded())
            return baseapi::SqliteConnection::openReadOnly(sourcePath_, incident);
    }
    return database_.connect(incident);
}

void SmsSeeker::createTargetDb(Incident &incident)
{
    int16_t kind = 0;
    if (!targetPath_.empty() &&
        common::FileSystemFacility::exists(targetPath_, common::FileSystemFacility::FSFLAG_ANY, kind)) {
        incident.set(Incident::FAIL_GENERAL, targetPath_ + " already exist!", SOURCE,
                     "createTargetDb", 134);
        return;
    }
    // One thread at a time uses the result database: the carving threads
    // write through SmsTargetDbDao, under its lock, and the rest runs on
    // the seeking thread, or after the seek.
    targetDb_ = SqliteAssistant::openDatabaseUnsynchronised(targetPath_, incident);
    if (incident.succeeded())
        SmsTargetDbDao::initialize(targetDb_, incident);
}

void SmsSeeker::openDatabase(Incident &incident)
{
    if (database_.getDbFilename().empty())
        database_.open(sourcePath_, walPath_, incident);
    if (!incident.succeeded())
        return;
    // Frames of the log that SQLite does not apply are said; their pages
    // are carved as superseded versions.
    if (!database_.getLogIncident().succeeded())
        noteDepartures({database_.getLogIncident().getMessage()});
    // SQLite refuses a file shorter than its header says: the live reads
    // fail, the user learns why, and the rows are read from the pages.
    Incident refused = database_.getRefusalIncident();
    keepCutShortRead(true, refused);
    schemaMalformed_ = !SmsChatDao::schemaReadable(sourceDb_);
    Incident unread;
    rawSchema_ = SchemaRows::read(database_, unread);
    // A table of the log's newest state that the file's pages do not name
    // lives only in frames SQLite does not apply: read by that schema.
    for (SchemaRow &row : StateTrees::newestTables(database_)) {
        if (std::none_of(rawSchema_.begin(), rawSchema_.end(), [&row](const SchemaRow &raw) {
                return common::StringFacility::caseInsensitiveCompare(raw.name, row.name);
            }))
            rawSchema_.push_back(std::move(row));
    }
    schemaShort_ = std::any_of(rawSchema_.begin(), rawSchema_.end(), [this](const SchemaRow &row) {
        return SmsChatDao::missesTable(sourceDb_, rawSchema_, row.name);
    });
}

void SmsSeeker::readDatabaseData(Incident &incident)
{
    data_ = database_.getData(incident);
}

void SmsSeeker::noteDepartures(const std::vector<std::string> &departures)
{
    departures_.insert(departures_.end(), departures.begin(), departures.end());
}

void SmsSeeker::saveSmsHandlesToTargerDb(std::vector<std::shared_ptr<SmsHandle>> &handles,
                                         Incident &incident)
{
    SmsTargetDbDao::insertSmsHandles(targetDb_, handles, incident);
}

void SmsSeeker::saveSmsMessagesToTargerDb(std::vector<std::shared_ptr<SmsMessage>> &messages,
                                          Incident &incident)
{
    SmsTargetDbDao::insertSmsMessages(targetDb_, messages, incident);
}

void SmsSeeker::postProcess(Incident &incident)
{
    SmsTargetDbDao::postProcess(targetDb_, incident);
    MessageKeys().swap(liveMessageKeys_);
}

void SmsSeeker::recordCarvingLoss(unsigned lostPages, const Incident &incident)
{
    std::lock_guard<std::mutex> guard(lossLock_);
    if (carvingIncident_.succeeded())
        carvingIncident_ = incident;
    lostPages_ += lostPages;
}

void SmsSeeker::keepCutShortRead(bool underWay, Incident &incident)
{
    if (!underWay || incident.succeeded())
        return;
    if (liveReadIncident_.succeeded())
        liveReadIncident_ = incident;
    incident.reset();
}

Incident SmsSeeker::getLiveReadIncident() const
{
    if (departures_.empty())
        return liveReadIncident_;
    std::string said = liveReadIncident_.succeeded() ? "" : liveReadIncident_.getMessage() + "; ";
    for (size_t i = 0; i < departures_.size(); ++i)
        said += (i > 0 ? "; " : "") + departures_[i];
    Incident incident = liveReadIncident_;
    if (incident.succeeded())
        incident.set(Incident::FAIL_GENERAL, said, SOURCE, "getLiveReadIncident", __LINE__);
    else
        incident.setMessage(said);
    return incident;
}

Incident SmsSeeker::getCarvingIncident() const
{
    std::lock_guard<std::mutex> guard(lossLock_);
    return carvingIncident_;
}

unsigned SmsSeeker::getLostPages() const
{
    std::lock_guard<std::mutex> guard(lossLock_);
    return lostPages_;
}

#define QUELT_REGISTER(Step, Member, Begin, End)                                                   \
    void SmsSeeker::registerCallbacksTo##Step(Begin begin, End end)                                \
    {                                                                                              \
        Member.begin = std::move(begin);                                                           \
        Member.end = std::move(end);                                                               \
    }

using Plain = std::function<void()>;
using Threaded = std::function<void(uint32_t)>;
QUELT_REGISTER(OpenSourceDb, openSourceDbCallbacks_, Plain, std::function<void(uint64_t)>)
QUELT_REGISTER(CreateTargetDb, createTargetDbCallbacks_, Plain, std::function<void(uint64_t)>)
QUELT_REGISTER(OpenDatabase, openDatabaseCallbacks_, Plain,
               std::function<void(uint64_t, uint32_t, uint32_t)>)
QUELT_REGISTER(ReadDatabaseData, readDatabaseDataCallbacks_, Plain,
               std::function<void(uint64_t, uint64_t)>)
QUELT_REGISTER(SelectSmsHandles, selectSmsHandlesCallbacks_, Plain,
               std::function<void(uint64_t, uint32_t)>)
QUELT_REGISTER(SeekSmsHandles, seekSmsHandlesCallbacks_, Threaded,
               std::function<void(uint64_t, uint32_t)>)
QUELT_REGISTER(SaveSmsHandlesToTargerDb, saveSmsHandlesCallbacks_, Plain,
               std::function<void(uint64_t)>)
QUELT_REGISTER(SelectSmsMessages, selectSmsMessagesCallbacks_, Plain,
               std::function<void(uint64_t, uint32_t)>)
QUELT_REGISTER(SaveSmsMessagesToTargerDb, saveSmsMessagesCallbacks_, Plain,
               std::function<void(uint64_t)>)
QUELT_REGISTER(SeekSmsMessages, seekSmsMessagesCallbacks_, Threaded,
               std::function<void(uint64_t, uint32_t)>)
QUELT_REGISTER(PostProcess, postProcessCallbacks_, Plain, std::function<void(uint64_t)>)

#undef QUELT_REGISTER

} // namespace isms
} // namespace sqlite
} // namespace quelt
