#ifndef QUELT_SQLITE_ISMS_SMSSEEKER_H
#define QUELT_SQLITE_ISMS_SMSSEEKER_H

#include "carve/Database.h"
#include "carve/PageMap.h"
#include "common/Incident.h"
#include "common/Logger.h"
#include "carve/PlacedRead.h"
#include "carve/SchemaRows.h"
#include "sms/NativeSmsHandleSeekEventHandler.h"
#include "sms/NativeSmsMessageSeekEventHandler.h"
#include "sms/SmsChatDao.h"
#include "sms/SmsSourceDbDao.h"
#include "carve/SeekProgressIndicator.h"
#include "sms/SmsHandle.h"
#include "sms/SmsMessage.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace quelt {
namespace sqlite {
namespace isms {

// Rebuilds the SMS/iMessage history of one phone message database, deleted
// messages included, in a result database: live rows by query, deleted rows
// carved from the raw pages, carved copies of live rows dropped.
class SmsSeeker {
public:
    template <class... Values>
    struct StepCallbacks {
        std::function<void()> begin;
        std::function<void(uint64_t elapsedMs, Values...)> end;
    };
    template <class... Values>
    struct ThreadedStepCallbacks {
        std::function<void(uint32_t threads)> begin;
        std::function<void(uint64_t elapsedMs, Values...)> end;
    };

    // An empty result path gives a private temporary result database. The
    // database is read with its write-ahead log at walPath, where one is
    // given, as SQLite reads the pair.
    SmsSeeker(const std::string &sourcePath, const std::string &targetPath, common::Logger *logger,
              const std::string &walPath = std::string());
    ~SmsSeeker();
    SmsSeeker(const SmsSeeker &) = delete;
    SmsSeeker &operator=(const SmsSeeker &) = delete;

    // threads: carving threads (0 counts as 1). A failed message carving
    // still ends in success, so that the live messages show; its failure is
    // kept in getCarvingIncident and getLostPages. So does a live read that
    // fails partway, or reads past a damaged cell, so that its rows and the
    // carved ones show; its failure is kept in getLiveReadIncident. Each
    // table read live (handle, message and the chat tables) is read through
    // a PlacedRead: the rows its live read gives from pages not the table's
    // own, as the walk of the file's b-trees that a carving makes places
    // them, are left out, and the live rows of the table's own pages that
    // it misses are carved and added as live ones. The handles and the
    // messages are carved while the live messages are read and saved (the
    // carvings' begin callbacks thus come before the live steps' ends), the
    // carved messages saved after the live ones; the end callbacks come in
    // step order. A file that SQLite refuses for a field of its header that
    // the file itself tells or that is read past (one shorter than the
    // database size its header gives, a page size its pages show, payload
    // fractions, the read version, the schema format) does not fail the
    // seek: its rows are read from its pages, and what SQLite refuses it for
    // (Database::getRefusalIncident) is the first failure that
    // getLiveReadIncident gives. A header that the file is refused for (no
    // magic, a page size nothing tells, too few usable bytes, a text
    // encoding other than UTF-8) fails it.
    void seek(unsigned threads, common::Incident &incident);
    // Valid until the seeker is destroyed or seek or reset runs again.
    void *getTargetDb() const { return targetDb_; }
    void reset();

    // The first failure of the last message carving (a success when there
    // was none) and the number of pages whose carved messages were lost.
    common::Incident getCarvingIncident() const;
    unsigned getLostPages() const;
    // The first failure of a live read (of the handles, the messages or the
    // chat tables) once it was under way: one that cut it short, the rows
    // read before it kept and carving reading the rest, or a cell of another
    // class than its column's, read as SQLite converts it; then, each naming
    // its table, every departure from SQLite's reads: rows that lie on pages
    // not the table's own (a damaged child pointer or page header), left
    // out, and live rows of its own pages that a read missed, added. A
    // success when every read was read whole to its end and kept as read.
    common::Incident getLiveReadIncident() const;

    void registerSeekSmsHandleProgressIndicator(SeekProgressIndicator *indicator) { handleProgress_ = indicator; }
    void registerSeekSmsMessageProgressIndicator(SeekProgressIndicator *indicator) { messageProgress_ = indicator; }

    void registerCallbacksToOpenSourceDb(std::function<void()> begin, std::function<void(uint64_t)> end);
    void registerCallbacksToCreateTargetDb(std::function<void()> begin, std::function<void(uint64_t)> end);
    void registerCallbacksToOpenDatabase(std::function<void()> begin,
                                         std::function<void(uint64_t, uint32_t, uint32_t)> end);
    void registerCallbacksToReadDatabaseData(std::function<void()> begin,
                                             std::function<void(uint64_t, uint64_t)> end);
    void registerCallbacksToSelectSmsHandles(std::function<void()> begin,
                                             std::function<void(uint64_t, uint32_t)> end);
    void registerCallbacksToSeekSmsHandles(std::function<void(uint32_t)> begin,
                                           std::function<void(uint64_t, uint32_t)> end);
    void registerCallbacksToSaveSmsHandlesToTargerDb(std::function<void()> begin,
                                                     std::function<void(uint64_t)> end);
    void registerCallbacksToSelectSmsMessages(std::function<void()> begin,
                                              std::function<void(uint64_t, uint32_t)> end);
    void registerCallbacksToSaveSmsMessagesToTargerDb(std::function<void()> begin,
                                                      std::function<void(uint64_t)> end);
    void registerCallbacksToSeekSmsMessages(std::function<void(uint32_t)> begin,
                                            std::function<void(uint64_t, uint32_t)> end);
    void registerCallbacksToPostProcess(std::function<void()> begin, std::function<void(uint64_t)> end);

    // The steps of seek, in order.
    void openSourceDb(common::Incident &incident);
    void createTargetDb(common::Incident &incident);
    void openDatabase(common::Incident &incident);
    void readDatabaseData(common::Incident &incident);
    std::vector<std::shared_ptr<SmsHandle>> selectSmsHandles(common::Incident &incident);
    std::vector<std::shared_ptr<SmsHandle>> seekSmsHandles(unsigned threads, common::Incident &incident);
    // The two save steps keep their established names, misspelt.
    void saveSmsHandlesToTargerDb(std::vector<std::shared_ptr<SmsHandle>> &handles,
                                  common::Incident &incident);
    void saveSmsMessagesToTargerDb(std::vector<std::shared_ptr<SmsMessage>> &messages,
                                   common::Incident &incident);
    unsigned seekSmsMessages(unsigned threads, common::Incident &incident);
    void postProcess(common::Incident &incident);

    void buildUndeletedHandlesIndex(const std::vector<std::shared_ptr<SmsHandle>> &handles);
    // merged := the live handles, then each carved handle whose ROWID is new.
    void mergeSmsHandles(const std::vector<std::shared_ptr<SmsHandle>> &live,
                         const std::vector<std::shared_ptr<SmsHandle>> &carved,
                         std::vector<std::shared_ptr<SmsHandle>> &merged);

private:
    // What reading and saving the live messages gave: their number, the
    // time each of the two took, and the first failure.
    struct LiveMessagesRun {
        uint32_t count = 0;
        uint64_t selectMs = 0;
        uint64_t saveMs = 0;
        common::Incident incident;
        // The handles the messages name.
        std::unordered_set<long long> handles;
    };
    // Says how many handles the live messages name (named) that only
    // deleted records give: as damage where the handle read is damaged.
    void noteHandlesOfDeletedRecords(const std::vector<std::shared_ptr<SmsHandle>> &live,
                                     const std::vector<std::shared_ptr<SmsHandle>> &carved,
                                     const std::unordered_set<long long> &named, bool damaged);
    // Adds to the handles those that live messages name (named) and that
    // neither the handle table's pages nor deleted records give, where its
    // index of ids and services holds them.
    void takeIndexedHandles(const std::unordered_set<long long> &named,
                            std::vector<std::shared_ptr<SmsHandle>> &handles);
    // Steps 8 and 9 of seek, batch by batch, the reading on a thread of its
    // own; stops at the first failure.
    LiveMessagesRun selectAndSaveSmsMessages();

    using MessageHandlers = std::vector<std::unique_ptr<NativeSmsMessageSeekEventHandler>>;
    using MessageKeys = std::vector<NativeSmsMessageSeekEventHandler::MessageKey>;
    // The live messages' keys, read on a connection of their own, and the
    // failure of that read.
    struct LiveKeys {
        SmsSourceDbDao::MessageDates dates;
        bool failed = false; // the read failed once under way
    };
    // The keys' read, on a connection opened now (opened: its failure), run
    // as policy says: on a thread of its own, or when the keys are taken.
    struct PendingKeys {
        common::Incident opened;
        std::future<LiveKeys> keys;
    };
    PendingKeys readLiveMessageKeys(std::launch policy);
    // A read-only connection on what SQLite reads of the file and its log.
    baseapi::SqliteConnection openSource(common::Incident &incident);
    // Carves the messages into handlers, one per thread, whose writes wait
    // for liveSaved (null: none wait), taking the live messages' keys once
    // the file's b-trees are walked; what the handlers hold is left for
    // their flush. mendLive: whether mendLiveRead follows.
    unsigned carveSmsMessages(unsigned threads, const std::atomic<bool> *liveSaved, PendingKeys &liveKeys,
                              bool mendLive, MessageHandlers &handlers, common::Incident &incident);
    // The live keys of the rows the message read gives from the table's own
    // pages, as the walk of the b-trees places them; where that read wants
    // them to be mended with, the handlers keep the live rows they carve
    // there apart.
    void placeLiveKeys(LiveKeys &live, bool mendLive, MessageHandlers &handlers);
    // Where the live message read wants mending: takes out of the result
    // the rows it gave from pages not the table's own and adds the live rows
    // the carver read on the table's own pages that it did not give. A
    // failed write of either is kept as a carving loss, the result keeping
    // what the live read gave.
    void mendLiveRead(const MessageHandlers &handlers);
    using HandleHandlers = std::vector<std::unique_ptr<NativeSmsHandleSeekEventHandler>>;
    // The ids of the live handles on the handle table's own pages, which
    // hide their carved copies, as the walk places the handle read; where
    // that read wants them, the handlers keep the live rows they carve on
    // the table's own pages apart.
    void placeLiveHandles(HandleHandlers &handlers);
    // The live handles: the handle read mended with the live rows of the
    // table's own pages; departs: whether the read departs from the table
    // (it strays, failed or gives rowids out of order).
    std::vector<std::shared_ptr<SmsHandle>> mendLiveHandles(bool &departs);
    // Keeps the departures of a mended read for getLiveReadIncident.
    void noteDepartures(const std::vector<std::string> &departures);
    void recordCarvingLoss(unsigned lostPages, const common::Incident &incident);
    // Keeps the failure of a live read that was under way, which then
    // counts as done with the rows it gave: incident is reset.
    void keepCutShortRead(bool underWay, common::Incident &incident);
    // Stores the live chats, their members and their messages, each
    // table's read placed and mended, and carves the links of messages to
    // chats; a failure is kept as a carving loss.
    void seekChats(unsigned threads);
    // Carves the links of messages to chats, the deleted ones and, where the
    // link read wants them, the live ones of the table's own pages (own);
    // places each chat table's read on the carving's walk.
    std::vector<ChatMessageLink> carveChatLinks(unsigned threads, LiveChats &live, PageMap::TableWalk &walk,
                                                OwnLiveRows<ChatMessageLink> &own, common::Incident &incident);
    // Mends the read of a table that is not carved otherwise: where it wants
    // them, the live rows of the table's own pages are carved (translate
    // makes them of their records, reading columns), on a walk of their
    // own. Returns the departures from SQLite's read.
    template <class Row>
    std::vector<std::string> mendUncarvedTable(PlacedRows<Row> &rows, Row (*translate)(const Record &),
                                               const std::vector<std::string> &columns, unsigned threads,
                                               PageMap::TableWalk &walk);

    std::string sourcePath_;
    std::string walPath_;
    std::string targetPath_;
    common::Logger *logger_;
    baseapi::SqliteConnection source_;
    void *sourceDb_ = nullptr; // source_'s
    void *targetDb_ = nullptr;
    Database database_;
    // The schema as the file's pages give it, where SQLite finds it
    // malformed or misses tables of it (schemaShort_): the tables'
    // declarations come from there.
    bool schemaMalformed_ = false;
    bool schemaShort_ = false;
    std::vector<SchemaRow> rawSchema_;
    const std::vector<SchemaRow> *rawSchema() const
    {
        return schemaMalformed_ || schemaShort_ ? &rawSchema_ : nullptr;
    }
    // Whether SQLite's read of the schema misses a table of the raw rows:
    // its live read fails as a damaged one does, its rows read from its pages.
    bool missedBySqlite(const std::string &table) const
    {
        return rawSchema() && SmsChatDao::missesTable(sourceDb_, rawSchema_, table);
    }
    // Whether a live read of the table that failed is one of a damaged
    // table: SQLite misses it, or declares it but not as the read takes it
    // (a column's name damaged in its CREATE text). Its rows are then read
    // from its pages; a file of no such table fails.
    bool failsOnDamage(const std::string &table) const
    {
        return missedBySqlite(table) || SmsChatDao::declaresTable(sourceDb_, table);
    }
    std::shared_ptr<char> data_;
    SeekProgressIndicator *handleProgress_ = nullptr;
    SeekProgressIndicator *messageProgress_ = nullptr;
    std::set<long long> liveHandleIds_;
    MessageKeys liveMessageKeys_;
    // The live reads of the handle table and of the message table, each
    // placed on the walk of the file's b-trees that its table's carving
    // made, and the live handles that the handle carving read on the table's
    // own pages for the handle read's mend.
    PlacedRows<std::shared_ptr<SmsHandle>> handleRows_{"handle"};
    // The phone's declaration of the handle table; "" where it has none.
    std::string handleDdl_;
    PageMap::TableWalk handleWalk_;
    OwnLiveRows<std::shared_ptr<SmsHandle>> handleOwnLive_;
    PlacedRead messageRead_{"message"};
    PageMap::TableWalk messageWalk_;

    // Written by the seeking thread alone.
    common::Incident liveReadIncident_;
    std::vector<std::string> departures_;
    // Guards the carving losses, reported from the carving threads.
    mutable std::mutex lossLock_;
    common::Incident carvingIncident_;
    unsigned lostPages_ = 0;

    StepCallbacks<> openSourceDbCallbacks_;
    StepCallbacks<> createTargetDbCallbacks_;
    StepCallbacks<uint32_t, uint32_t> openDatabaseCallbacks_;
    StepCallbacks<uint64_t> readDatabaseDataCallbacks_;
    StepCallbacks<uint32_t> selectSmsHandlesCallbacks_;
    ThreadedStepCallbacks<uint32_t> seekSmsHandlesCallbacks_;
    StepCallbacks<> saveSmsHandlesCallbacks_;
    StepCallbacks<uint32_t> selectSmsMessagesCallbacks_;
    StepCallbacks<> saveSmsMessagesCallbacks_;
    ThreadedStepCallbacks<uint32_t> seekSmsMessagesCallbacks_;
    StepCallbacks<> postProcessCallbacks_;
};

} // namespace isms
} // namespace sqlite
} // namespace quelt

#endif
