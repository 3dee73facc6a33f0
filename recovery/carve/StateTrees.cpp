/*
 * Replays a database's page history state by state and works out which table each page version
 * held rows of. The versions a state wrote are applied first, which updates the child-to-parent
 * links; the schema tree is then read again if one of its pages changed, and last the state's new
 * versions are placed by climbing from page to parent until a schema root is met. That order
 * matters, since the climb uses the links and roots of exactly one state. Versions that no climb
 * places wait until every state is read, then are matched by rowid range against the interior
 * pages of their group. The lookups answer from what read() stored, while the static functions
 * replay or merge a history on their own and return just its newest state.
 */
#include "carve/StateTrees.h"

#include "carve/BtreePage.h"
#include "carve/SchemaRows.h"
#include "carve/Database.h"
#include "carve/PageMap.h"
#include "carve/SqliteFacility.h"
#include "carve/UsableSize.h"

#include <algorithm>
#include <unordered_set>

namespace quelt {
namespace sqlite {

using namespace btree;

namespace {

// How deep SQLite's cursor goes: no b-tree it reads has more levels.
const unsigned CURSOR_DEPTH = 20;

// The cells' starts of a b-tree page of the flag given, as its pointers
// name them; pointers that name no place of the page's cells are left out.
void cellStarts(const char *page, unsigned pageNumber, unsigned usableSize, uint8_t flag,
                std::vector<unsigned> &starts)
{
    // Callers reuse one vector across pages, so the starts of the page before must go first. The
    // order of the pointer array is kept, which is key order in a sound b-tree; rangeOfChild and
    // keepNamings rely on it to take one cell's key as the next one's lower bound.
    starts.clear();
    const unsigned header = headerOffset(pageNumber);
    const unsigned pointers = header + (isLeafFlag(flag) ? LEAF_HEADER : INTERIOR_HEADER);
    const unsigned count = readBe16At(page, header + CELL_COUNT);
    // The cell count comes from the page and may be damaged, so the loop also ends where the
    // pointer array would run past the usable bytes.
    for (unsigned i = 0; i < count && pointers + CELL_POINTER_BYTES * (i + 1) <= usableSize; ++i) {
        const unsigned start = cellPointerAt(page, pointers + CELL_POINTER_BYTES * i, usableSize);
        // A cell cannot begin inside the pointer array. On a leaf other than page 1 that has 3
        // cells, the 8-byte header and three 2-byte pointers end at offset 14, so a pointer to 12
        // is dropped.
        if (start >= pointers + CELL_POINTER_BYTES * count && start + SHORTEST_CELL_HEAD <= usableSize)
            starts.push_back(start);
    }
}

// The children an interior table page names, its right child last.
void childrenOf(const char *page, unsigned pageNumber, unsigned usableSize, std::vector<unsigned> &children)
{
    std::vector<unsigned> starts;
    cellStarts(page, pageNumber, usableSize, TABLE_INTERIOR, starts);
    children.clear();
    for (unsigned start : starts)
        children.push_back(SqliteFacility::readBe32(page + start));
    // The right child has no cell of its own; its number stands in the page header. It is added
    // even where no cell pointer was usable, so the result has at least one entry.
    children.push_back(SqliteFacility::readBe32(page + headerOffset(pageNumber) + RIGHT_CHILD));
}

// The key of an interior table cell, or of a leaf cell its rowid; false
// where it does not decode within the page.
bool keyOf(const char *page, unsigned start, unsigned usableSize, bool leaf, long long &key)
{
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(page);
    // An interior cell starts with its child's page number and the key follows. A leaf cell starts
    // with the payload size, a varint that has to be decoded only to learn where the rowid begins.
    unsigned at = start + (leaf ? 0 : PAGE_NUMBER_BYTES);
    long long payload = 0;
    unsigned used = 0;
    if (leaf) {
        if (at >= usableSize || !SqliteFacility::decodeVarint(bytes + at, usableSize - at, payload, used))
            return false;
        at += used;
    }
    // The bound is tested before the subtraction, as usableSize - at is unsigned and would wrap to
    // a huge length if at had passed the end.
    return at < usableSize && SqliteFacility::decodeVarint(bytes + at, usableSize - at, key, used);
}

// The lowest and highest key of a table page's cells (a leaf's rowids); false
// for a page of none.
bool keyBounds(const char *page, unsigned pageNumber, unsigned usableSize, long long &low, long long &high)
{
    // Pages of other kinds, such as index pages, have no rowids to compare and give false. On
    // false, low and high are left as the caller set them.
    const uint8_t flag = static_cast<uint8_t>(page[headerOffset(pageNumber)]);
    if (flag != TABLE_LEAF && flag != TABLE_INTERIOR)
        return false;
    std::vector<unsigned> starts;
    cellStarts(page, pageNumber, usableSize, flag, starts);
    bool any = false;
    for (unsigned start : starts) {
        long long key = 0;
        if (!keyOf(page, start, usableSize, flag == TABLE_LEAF, key))
            continue;
        // The first decoded key sets both bounds, so the caller's values never mix in. All cells
        // are compared instead of taking the first and last, because a damaged page may not be in
        // key order: keys 40, 7, 19 give 7 and 40.
        low = any ? std::min(low, key) : key;
        high = any ? std::max(high, key) : key;
        any = true;
    }
    return any;
}

// The rowid range (low, high] an interior table page hands a child it names.
bool rangeOfChild(const char *page, unsigned pageNumber, unsigned usableSize, unsigned child, long long &low,
                  long long &high)
{
    std::vector<unsigned> starts;
    cellStarts(page, pageNumber, usableSize, TABLE_INTERIOR, starts);
    // Each cell's key is the highest rowid under its child and the excluded lower bound of the
    // next child. With cells (child 5, key 100) and (child 7, key 200) and right child 9, page 7
    // gets (100, 200] and page 9 gets (200, HIGHEST_ROWID].
    low = LOWEST_ROWID;
    for (unsigned start : starts) {
        long long key = 0;
        // A cell whose key does not decode is passed over without moving low, so the next child's
        // range widens to cover the gap and does not wrongly exclude rows.
        if (!keyOf(page, start, usableSize, false, key))
            continue;
        if (SqliteFacility::readBe32(page + start) == child) {
            high = key;
            return true;
        }
        low = key;
    }
    high = HIGHEST_ROWID;
    return SqliteFacility::readBe32(page + headerOffset(pageNumber) + RIGHT_CHILD) == child;
}

bool isTableInterior(const char *page, unsigned pageNumber)
{
    return static_cast<uint8_t>(page[headerOffset(pageNumber)]) == TABLE_INTERIOR;
}

} // namespace

void StateTrees::read(const PageHistory &history, unsigned usableSize, const PageSource &pageAt)
{
    usableSize_ = usableSize;
    pageAt_ = pageAt;
    current_.clear();
    parents_.clear();
    roots_.clear();
    schemaPages_.clear();
    earlier_.clear();
    declarations_.clear();
    namings_.clear();
    unsigned versions = 0;
    for (const auto &state : history.states) {
        for (const PageHistory::Version &version : state)
            versions = std::max(versions, version.at);
    }
    // Versions count from 1 and the vectors from 0, so version n is kept at n - 1. Sizing by the
    // highest version found lets the loops below index without a check on the upper end.
    placements_.assign(versions, Placement());
    placed_.assign(versions, false);
    // Needs the cleared maps above and must come before the first state, as applyVersion takes
    // away the links of whatever version current_ holds.
    startHistory(history);
    std::unordered_set<unsigned> seen;
    std::vector<std::pair<unsigned, unsigned>> untold;
    for (unsigned s = 0; s < history.states.size(); ++s) {
        const auto &state = history.states[s];
        const unsigned group = s < history.groups.size() ? history.groups[s] : 0;
        bool schemaChanged = s == 0;
        for (const PageHistory::Version &version : state) {
            // Has to run before applyVersion overwrites current_. A page with versions 3, 12 and
            // 15 in turn records 3 for 12 and 12 for 15; version 3 gets no entry, because
            // startHistory already made it the current one. The seen set keeps the first record
            // where a version is listed in several states.
            if (seen.insert(version.at).second && current_[version.page] != version.at)
                earlier_[version.at] = current_[version.page];
            schemaChanged = schemaChanged || version.page == SCHEMA_ROOT
                || std::find(schemaPages_.begin(), schemaPages_.end(), version.page) != schemaPages_.end();
            applyVersion(version.page, version.at);
        }
        // Waits until all the state's versions are applied, since the schema may span several
        // pages and a read midway would mix two states.
        if (schemaChanged)
            readSchema();
        // A second pass, because a page's parents may be written later in the same state than the
        // page itself. A version listed by several states is placed by the first of them, and
        // version 0 is skipped because at - 1 would wrap.
        for (const PageHistory::Version &version : state) {
            if (version.at < 1 || version.page == SCHEMA_ROOT || placed_[version.at - 1])
                continue;
            placed_[version.at - 1] = true;
            Placement &placement = placements_[version.at - 1];
            placement = placeInState(version.page, s);
            // Depends on the placement just stored: only an interior version already tied to one
            // table may vouch for its children.
            keepNamings(group, version.page, version.at);
            if (placement.told == UNTOLD)
                untold.push_back({version.at, version.page});
        }
    }
    // A version no tree of its state reaches, by the interior versions of
    // its group; those placed so are no namers of others.
    for (const auto &version : untold) {
        // The lookup waits for the last state because an interior page that names this version may
        // be written later in the same group.
        const unsigned s = placements_[version.first - 1].state;
        placeByGroup(version.first, version.second, s < history.groups.size() ? history.groups[s] : 0);
    }
}

void StateTrees::keepNamings(unsigned group, unsigned page, unsigned at)
{
    // A namer that is untold or reaches several tables could not say which table its children
    // belong to, so it is not kept.
    const char *bytes = pageAt_(at);
    if (!bytes || page < SCHEMA_ROOT || !isTableInterior(bytes, page) || placements_[at - 1].told != TABLE)
        return;
    std::vector<unsigned> starts;
    cellStarts(bytes, page, usableSize_, TABLE_INTERIOR, starts);
    long long low = LOWEST_ROWID;
    // One turn more than there are cells: the last one stands for the right child, whose range
    // runs from the last key to HIGHEST_ROWID.
    for (size_t i = 0; i <= starts.size(); ++i) {
        long long high = HIGHEST_ROWID;
        if (i < starts.size() && !keyOf(bytes, starts[i], usableSize_, false, high))
            continue;
        const unsigned child = i < starts.size() ? SqliteFacility::readBe32(bytes + starts[i])
                                                 : SqliteFacility::readBe32(bytes + headerOffset(page) + RIGHT_CHILD);
        // Group and child page share one 64-bit key, group in the upper half: group 2 and page 7
        // give 0x0000000200000007. The same page number in another group is thus a separate entry.
        namings_[static_cast<uint64_t>(group) << 32 | child].push_back({at, low, high});
        low = high;
    }
}

void StateTrees::placeByGroup(unsigned at, unsigned page, unsigned group)
{
    // find and not operator[], so that asking about a page nobody names adds no empty entry.
    const auto namings = namings_.find(static_cast<uint64_t>(group) << 32 | page);
    const char *bytes = pageAt_(at);
    if (namings == namings_.end() || !bytes)
        return;
    // The version's rowids, where it is a table leaf; an interior version's
    // keys.
    const uint8_t flag = static_cast<uint8_t>(bytes[headerOffset(page)]);
    std::vector<unsigned> starts;
    if (flag == TABLE_LEAF || flag == TABLE_INTERIOR)
        cellStarts(bytes, page, usableSize_, flag, starts);
    std::vector<long long> keys;
    for (unsigned start : starts) {
        long long key = 0;
        if (keyOf(bytes, start, usableSize_, flag == TABLE_LEAF, key))
            keys.push_back(key);
    }
    // A page of no cells (freed) fits any range: nothing tells.
    if (keys.empty())
        return;
    Placement &placement = placements_[at - 1];
    for (const Naming &naming : namings->second) {
        // One rowid outside the range rules the naming out: with (100, 200], a leaf of rowids 120
        // and 250 does not fit.
        const bool fits = std::all_of(keys.begin(), keys.end(),
                                      [&naming](long long key) { return inRowidRange(key, naming.low, naming.high); });
        const Placement &namer = placements_[naming.at - 1];
        if (!fits || namer.told != TABLE || namer.table == placement.table)
            continue;
        // A further naming of the same table was passed over above, so reaching this point with a
        // table set means a second, different table fits too. The answer is then ambiguous, and
        // more namings cannot change that.
        if (placement.told == TABLE) {
            placement.told = SEVERAL;
            return;
        }
        placement.told = TABLE;
        placement.table = namer.table;
    }
}

void StateTrees::startHistory(const PageHistory &history)
{
    // Before its first version, a page is that version: the nearest.
    for (const auto &state : history.states) {
        // emplace leaves an existing entry alone, so the first version met in history order stays.
        // Every page of the history thus has an entry in current_ from here on.
        for (const PageHistory::Version &version : state)
            current_.emplace(version.page, version.at);
    }
    for (const auto &page : current_)
        nameChildren(page.first, page.second, true);
}

std::vector<SchemaRow> StateTrees::newestTables(const PageHistory &history, unsigned usableSize,
                                              const PageSource &pageAt)
{
    StateTrees trees;
    // Switches nameChildren off: only the schema tree is walked, which goes downwards and needs no
    // parent links.
    trees.placing_ = false;
    trees.usableSize_ = usableSize;
    trees.pageAt_ = pageAt;
    trees.startHistory(history);
    for (unsigned s = 0; s < history.states.size(); ++s) {
        bool schemaChanged = s == 0;
        for (const PageHistory::Version &version : history.states[s]) {
            // schemaPages_ holds the pages of the last schema read. A page that newly joins the
            // schema tree is caught too, because a page already in the tree, or page 1, must
            // change to point to it.
            schemaChanged = schemaChanged || version.page == SCHEMA_ROOT
                || std::find(trees.schemaPages_.begin(), trees.schemaPages_.end(), version.page)
                    != trees.schemaPages_.end();
            trees.current_[version.page] = version.at;
        }
        if (schemaChanged)
            trees.readSchema();
    }
    return trees.tables_;
}

std::vector<SchemaRow> StateTrees::newestTables(Database &database)
{
    // Without versions past the image, the image is the newest state.
    if (database.getSupersededPages() == 0)
        return {};
    common::Incident incident;
    const std::shared_ptr<char> data = database.getData(incident);
    const PageHistory &history = database.getHistory();
    if (!data || history.empty())
        return {};
    // The buffer is addressed as one run of pages, the image's and the superseded ones. Version 3
    // with 4096-byte pages starts at byte 8192.
    const unsigned versions = database.getPages() + database.getSupersededPages();
    const unsigned pageSize = database.getPageSize();
    // The lambda holds data by reference, so it must not outlive this call; the StateTrees that
    // copies it is a local of the function called here.
    return newestTables(history, UsableSize::of(database), [&data, versions, pageSize](unsigned at) -> const char * {
        return at >= 1 && at <= versions ? data.get() + static_cast<size_t>(at - 1) * pageSize : nullptr;
    });
}

baseapi::SqliteConnection StateTrees::connectNewest(Database &database, common::Incident &incident)
{
    const std::shared_ptr<char> data = database.getData(incident);
    const PageHistory &history = database.getHistory();
    if (!data || history.empty())
        return baseapi::SqliteConnection();
    // Each page's last version; a page number past every page the file and
    // the log hold is a damaged one, left out.
    const unsigned versions = database.getPages() + database.getSupersededPages();
    std::unordered_map<unsigned, unsigned> last;
    unsigned pages = 0;
    for (const auto &state : history.states) {
        for (const PageHistory::Version &version : state) {
            if (version.page < 1 || version.page > versions)
                continue;
            // Later states overwrite earlier ones, which leaves the newest version of each page.
            last[version.page] = version.at;
            pages = std::max(pages, version.page);
        }
    }
    const size_t pageSize = database.getPageSize();
    // The buffer is zero-filled and sized by the highest page number. If the history has pages 1,
    // 2 and 5, the image has five pages, and 3 and 4 read as zeros.
    std::shared_ptr<char> image(new char[pages * pageSize](), std::default_delete<char[]>());
    for (const auto &page : last)
        std::copy_n(data.get() + (page.second - 1) * pageSize, pageSize, image.get() + (page.first - 1) * pageSize);
    // Without a page the buffer has no bytes that could be marked.
    if (pages > 0)
        markRollbackFormat(image.get());
    return baseapi::SqliteConnection::openImage(image, static_cast<uint64_t>(pages) * pageSize,
                                                database.getDbFilename(), incident);
}

void StateTrees::applyVersion(unsigned page, unsigned at)
{
    // The old version's links must go while lies still tells which version that was. If page 6
    // named children 4 and 7 and now names 7 and 9, page 4 loses it as a parent, 7 loses and
    // regains it, and 9 gains it.
    unsigned &lies = current_[page];
    if (lies == at)
        return;
    nameChildren(page, lies, false);
    lies = at;
    nameChildren(page, at, true);
}

void StateTrees::nameChildren(unsigned page, unsigned at, bool add)
{
    if (!placing_)
        return;
    // Pages that are not table interiors name no children, so a page that turns from interior to
    // leaf just loses its links.
    const char *bytes = pageAt_(at);
    if (!bytes || page < SCHEMA_ROOT || !isTableInterior(bytes, page))
        return;
    std::vector<unsigned> children;
    childrenOf(bytes, page, usableSize_, children);
    for (unsigned child : children) {
        std::vector<unsigned> &parents = parents_[child];
        const auto found = std::find(parents.begin(), parents.end(), page);
        // A parent is listed once even if it names the child twice. Removal mirrors this: the
        // first mention erases the entry and the second finds nothing.
        if (add && found == parents.end())
            parents.push_back(page);
        else if (!add && found != parents.end())
            parents.erase(found);
    }
}

void StateTrees::readSchema()
{
    // declarations_ is not cleared with these: a table dropped in a later state keeps its CREATE
    // TABLE text, so versions placed in older states can still be decoded.
    roots_.clear();
    tables_.clear();
    schemaPages_.clear();
    std::vector<unsigned> pending{SCHEMA_ROOT};
    std::vector<unsigned> starts;
    std::vector<unsigned> children;
    // The schema's tree is small: a bound on its pages keeps a loop of
    // damaged pointers short.
    const size_t MOST_SCHEMA_PAGES = 1 << 12;
    while (!pending.empty() && schemaPages_.size() < MOST_SCHEMA_PAGES) {
        // Taken from the end, so the right child is read first and the leaves come from right to
        // left. The order of tables_ follows from that and is not rowid order across leaves.
        const unsigned page = pending.back();
        pending.pop_back();
        const auto lies = current_.find(page);
        if (lies == current_.end()
            || std::find(schemaPages_.begin(), schemaPages_.end(), page) != schemaPages_.end())
            continue;
        const char *bytes = pageAt_(lies->second);
        if (!bytes)
            continue;
        schemaPages_.push_back(page);
        const uint8_t flag = static_cast<uint8_t>(bytes[headerOffset(page)]);
        if (flag == TABLE_INTERIOR) {
            childrenOf(bytes, page, usableSize_, children);
            pending.insert(pending.end(), children.begin(), children.end());
        } else if (flag == TABLE_LEAF) {
            // The walk's reading of its cells: a damaged count or pointer
            // loses no row of the others.
            std::vector<BtreeCell> cells;
            PageMap::cellsInPointerOrder(bytes, page, usableSize_, headerInBytes(bytes, page), cells);
            starts.clear();
            for (const BtreeCell &cell : cells)
                starts.push_back(cell.start);
            for (unsigned start : starts) {
                SchemaRow row;
                // Rows of other types, such as indexes, give no root here, so a climb that ends at
                // an index's root finds no table.
                if (SchemaRows::rowOf(bytes, start, usableSize_, UINT32_MAX, row) == SchemaRows::ROOTED_ROW
                    && row.type == "table") {
                    // Where two rows claim one root, the first one read keeps it. For
                    // declarations_ the last row of a name wins, and tables_ takes every row.
                    roots_.emplace(row.root, row.name);
                    declarations_[row.name] = row.sql;
                    tables_.push_back(row);
                }
            }
        }
    }
}

StateTrees::Placement StateTrees::placeInState(unsigned page, unsigned state) const
{
    Placement placement;
    placement.state = state;
    std::vector<unsigned> level{page};
    // Pages already entered are not climbed from again, which ends loops made by damaged or
    // outdated child pointers.
    std::unordered_set<unsigned> entered{page};
    // Each round is one level up, with the page itself as the first, since it may be a root.
    // Finding a second table ends the climb, as nothing higher could make the answer single again.
    for (unsigned depth = 0; depth <= CURSOR_DEPTH && !level.empty() && placement.told != SEVERAL; ++depth) {
        std::vector<unsigned> higher;
        for (unsigned child : level) {
            const auto root = roots_.find(child);
            if (root != roots_.end()) {
                if (placement.told == TABLE && placement.table != root->second)
                    placement.told = SEVERAL;
                else if (placement.told == UNTOLD)
                    placement = {TABLE, root->second, state};
                // A root ends its branch, so whatever names the root as a child is not followed.
                continue;
            }
            const auto parents = parents_.find(child);
            if (parents == parents_.end())
                continue;
            // A parent whose range for the page does not hold its keys
            // named it when it held other rows: in a state whose own
            // version of the parent is lost, the nearest may be older.
            long long first = 0;
            long long last = 0;
            const char *bytes = pageAt_(current_.at(child));
            // A page without readable keys cannot contradict a range, so all its parents are
            // followed.
            const bool keyed = bytes && keyBounds(bytes, child, usableSize_, first, last);
            for (unsigned parent : parents->second) {
                long long low = 0;
                long long high = 0;
                const char *above = pageAt_(current_.at(parent));
                // Testing the lowest and highest key is enough, because the range has no gaps. For
                // a parent that hands on (100, 200], keys 120 to 180 fit and 50 to 90 do not. A
                // parent that no longer names the child in a readable cell does not fit either.
                const bool fits = !keyed
                    || (above && rangeOfChild(above, parent, usableSize_, child, low, high)
                        && inRowidRange(first, low, high) && inRowidRange(last, low, high));
                // The parent is marked as entered only when it fits, so one refused for this child
                // can still be reached through another.
                if (fits && entered.insert(parent).second)
                    higher.push_back(parent);
            }
        }
        level.swap(higher);
    }
    return placement;
}

const StateTrees::Placement &StateTrees::placementOf(unsigned at) const
{
    // One shared empty placement, UNTOLD, answers for version 0 and for numbers past the history,
    // so callers get a valid reference for any number. References into placements_ last until the
    // next read().
    static const Placement none;
    return at >= 1 && at - 1 < placements_.size() ? placements_[at - 1] : none;
}

const std::string &StateTrees::declarationOf(const std::string &table) const
{
    static const std::string none;
    const auto found = declarations_.find(table);
    return found == declarations_.end() ? none : found->second;
}

unsigned StateTrees::earlierOf(unsigned at) const
{
    // 0 can stand for none because versions count from 1.
    const auto found = earlier_.find(at);
    return found == earlier_.end() ? 0 : found->second;
}

} // namespace sqlite
} // namespace quelt
