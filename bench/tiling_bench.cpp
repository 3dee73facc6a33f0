// The page walk on table leaves built to be its worst cases, at every page
// size from 512 to 65536 bytes:
//
//   sound        a leaf whose pointers name its cells, as SQLite writes it
//   one-cell     half the page a pointer array whose every pointer names one
//                cell; the other half cells that no pointer names
//   raised       a sound leaf whose count is raised to 65535, the slots past
//                its count each naming a cell of the page again
//   freeblocks   a sound leaf with a freeblock chain through every cell
//   runs         every third cell named, the two between them in no
//                freeblock: runs of cells that no pointer names
//
// For each it prints the time to read the page's cells as the walk does
// (PageMap::cellsInPointerOrder), per page and per byte of the page: a
// read linear in the page's size keeps the time per byte flat across the
// sizes. Then it walks a file whose table's root names one such leaf by
// every one of its child pointers, and prints the time per pointer: a walk
// that reads a page once, not once per pointer, keeps that small.
//
//   tiling_bench [--budget BYTES]   (the page bytes read per shape and size;
//                                    64 MiB unless given)
#include "carve/BtreePage.h"
#include "carve/PageMap.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace quelt::sqlite;
using namespace quelt::sqlite::btree;

namespace {

const unsigned PAGE_SIZES[] = {512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
// A cell of eight bytes: payload size 5, a two-byte rowid, then the record
// (header size 3, two one-byte integers, their values).
const unsigned CELL_BYTES = 8;
const unsigned RAISED_COUNT = 65535;
const unsigned long long DEFAULT_BUDGET = 64ULL << 20;

enum Shape { SOUND, ONE_CELL, RAISED, FREEBLOCKS, RUNS };
const char *const SHAPE_NAMES[] = {"sound", "one-cell", "raised", "freeblocks", "runs"};

void put16(std::vector<char> &page, unsigned at, unsigned value)
{
    page[at] = static_cast<char>(value >> 8);
    page[at + 1] = static_cast<char>(value);
}

void writeCell(std::vector<char> &page, unsigned at, unsigned rowid)
{
    const unsigned char cell[CELL_BYTES] = {5, static_cast<unsigned char>(0x80 | ((rowid >> 7) & 0x7F)),
                                            static_cast<unsigned char>(rowid & 0x7F), 3, 1, 1,
                                            static_cast<unsigned char>(rowid), 7};
    std::memcpy(page.data() + at, cell, CELL_BYTES);
}

// A table leaf of the shape (its b-tree header at byte 0, as every page's
// but the first has it). Cells fill the page from its end down, rowids
// ascending from the page's start.
std::vector<char> leafPage(unsigned size, Shape shape)
{
    std::vector<char> page(size, 0);
    page[0] = static_cast<char>(TABLE_LEAF);
    // Sound leaves: as many cells as the page holds with their pointers.
    const unsigned soundCells = (size - LEAF_HEADER) / (CELL_BYTES + CELL_POINTER_BYTES);
    const unsigned cells = shape == ONE_CELL ? (size - LEAF_HEADER) / 2 / CELL_BYTES
        : shape == RAISED                    ? soundCells * 3 / 4
                                             : soundCells;
    const unsigned contentStart = size - cells * CELL_BYTES;
    for (unsigned i = 0; i < cells; ++i)
        writeCell(page, contentStart + i * CELL_BYTES, i + 1);
    put16(page, CONTENT_START, contentStart);
    unsigned count = cells;
    if (shape == ONE_CELL) {
        count = (contentStart - LEAF_HEADER) / CELL_POINTER_BYTES;
        for (unsigned i = 0; i < count; ++i)
            put16(page, LEAF_HEADER + i * CELL_POINTER_BYTES, contentStart);
    } else if (shape == RUNS) {
        count = 0;
        for (unsigned i = 0; i < cells; i += 3)
            put16(page, LEAF_HEADER + count++ * CELL_POINTER_BYTES, contentStart + i * CELL_BYTES);
    } else {
        for (unsigned i = 0; i < cells; ++i)
            put16(page, LEAF_HEADER + i * CELL_POINTER_BYTES, contentStart + i * CELL_BYTES);
    }
    if (shape == RAISED) {
        // The slots between the count and the content name its cells again.
        for (unsigned slot = LEAF_HEADER + cells * CELL_POINTER_BYTES, i = 0; slot + CELL_POINTER_BYTES <= contentStart;
             slot += CELL_POINTER_BYTES, i = (i + 1) % cells)
            put16(page, slot, contentStart + i * CELL_BYTES);
        count = RAISED_COUNT;
    }
    if (shape == FREEBLOCKS) {
        for (unsigned i = 0; i < cells; ++i) {
            const unsigned at = contentStart + i * CELL_BYTES;
            put16(page, at, i + 1 < cells ? at + CELL_BYTES : 0);
            put16(page, at + FREEBLOCK_SIZE, CELL_BYTES);
        }
        put16(page, FIRST_FREEBLOCK, contentStart);
    }
    put16(page, CELL_COUNT, count);
    return page;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void timePages(unsigned long long budget)
{
    std::printf("%-11s %6s %8s %12s %10s\n", "shape", "page", "cells", "us/page", "ns/byte");
    for (unsigned s = SOUND; s <= RUNS; ++s) {
        for (unsigned size : PAGE_SIZES) {
            const std::vector<char> page = leafPage(size, static_cast<Shape>(s));
            const BtreeHeader header = headerInBytes(page.data(), 2);
            const unsigned long long repeats = std::max<unsigned long long>(1, budget / size);
            std::vector<BtreeCell> cells;
            const auto start = std::chrono::steady_clock::now();
            for (unsigned long long r = 0; r < repeats; ++r)
                PageMap::cellsInPointerOrder(page.data(), 2, size, header, cells);
            const double seconds = secondsSince(start);
            std::printf("%-11s %6u %8zu %12.2f %10.3f\n", SHAPE_NAMES[s], size, cells.size(), seconds / repeats * 1e6,
                        seconds / repeats / size * 1e9);
        }
    }
}

void require(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "tiling_bench: %s failed\n", what);
        std::exit(1);
    }
}

// A file of three pages: the schema naming table t at root 2, the root an
// interior page every child pointer of which names page 3, and page 3 the
// shape's leaf.
std::vector<char> walkFile(unsigned size, Shape shape, unsigned &pointers)
{
    sqlite3 *db = nullptr;
    require(sqlite3_open(":memory:", &db) == SQLITE_OK, "open");
    const std::string pragma = "PRAGMA page_size=" + std::to_string(size) + "; CREATE TABLE t(a, b);";
    require(sqlite3_exec(db, pragma.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK, "create");
    sqlite3_int64 bytes = 0;
    unsigned char *image = sqlite3_serialize(db, "main", &bytes, 0);
    require(image != nullptr && bytes == 2 * static_cast<sqlite3_int64>(size), "serialize");
    std::vector<char> file(image, image + bytes);
    sqlite3_free(image);
    sqlite3_close(db);

    // The root: cells of a child pointer to page 3 and a two-byte key.
    const unsigned INTERIOR_CELL = PAGE_NUMBER_BYTES + 2;
    std::vector<char> root(size, 0);
    root[0] = static_cast<char>(TABLE_INTERIOR);
    pointers = (size - INTERIOR_HEADER) / (INTERIOR_CELL + CELL_POINTER_BYTES);
    const unsigned contentStart = size - pointers * INTERIOR_CELL;
    for (unsigned i = 0; i < pointers; ++i) {
        const unsigned at = contentStart + i * INTERIOR_CELL;
        const unsigned key = i + 1;
        const unsigned char cell[] = {0, 0, 0, 3, static_cast<unsigned char>(0x80 | (key >> 7)),
                                      static_cast<unsigned char>(key & 0x7F)};
        std::memcpy(root.data() + at, cell, INTERIOR_CELL);
        put16(root, INTERIOR_HEADER + i * CELL_POINTER_BYTES, at);
    }
    put16(root, CELL_COUNT, pointers);
    put16(root, CONTENT_START, contentStart);
    root[RIGHT_CHILD + 3] = 3;
    std::memcpy(file.data() + size, root.data(), size);
    const std::vector<char> leaf = leafPage(size, shape);
    file.insert(file.end(), leaf.begin(), leaf.end());
    return file;
}

void timeWalks()
{
    std::printf("\n%-11s %6s %8s %12s %12s\n", "walk", "page", "pointers", "ms/walk", "us/pointer");
    for (unsigned s = SOUND; s <= RUNS; ++s) {
        for (unsigned size : PAGE_SIZES) {
            unsigned pointers = 0;
            const std::vector<char> file = walkFile(size, static_cast<Shape>(s), pointers);
            PageMap map;
            const auto start = std::chrono::steady_clock::now();
            map.build(file.data(), 3, size, size, "t");
            const double seconds = secondsSince(start);
            std::printf("%-11s %6u %8u %12.3f %12.3f\n", SHAPE_NAMES[s], size, pointers, seconds * 1e3,
                        seconds / pointers * 1e6);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    unsigned long long budget = DEFAULT_BUDGET;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--budget") == 0 && i + 1 < argc && std::atoll(argv[i + 1]) > 0) {
            budget = static_cast<unsigned long long>(std::atoll(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--budget BYTES]\n", argv[0]);
            return 2;
        }
    }
    timePages(budget);
    timeWalks();
    return 0;
}
