#pragma once
// Generic table objects over one binary table: ITableBase keeps the file and
// lets its table class post-process it once; IIDTableBase indexes the rows by
// a one-byte key. One heap object per table, made by its first load.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataReader.h"

template <class Row, class Table>
class ITableBase {
public:
    static_assert(alignof(Row) == 1, "rows are read in place: they must be packed");
    using RowType = Row;

    ITableBase() = default;
    ITableBase(const ITableBase&) = delete;
    ITableBase& operator=(const ITableBase&) = delete;

    virtual void tb_Reserved() {}
    // Checks or prepares the rows after a load; false fails the load.
    virtual bool DataProcess() { return true; }
    virtual ~ITableBase() = default;

    // The table, or null before its first load.
    static Table* GetTable() { return Instance().get(); }
    // Loads (or reloads) the table from path: the header must carry the row's
    // table code. Records shorter than the row are refused, longer ones load.
    static bool Load(const char* path);

    uint32_t GetRowCount() const { return reader_.dr_GetRecordCount(); }
    // Row n in file order; null at or past the row count.
    const Row* GetRow(uint32_t n) const { return reinterpret_cast<const Row*>(reader_.dr_GetRecord(n)); }
    const char* GetPath() const { return path_; }

protected:
    CDataReader reader_;
    char path_[128] = {};

private:
    static std::unique_ptr<Table>& Instance() {
        static std::unique_ptr<Table> table;
        return table;
    }
};

template <class Row, class Table>
bool ITableBase<Row, Table>::Load(const char* path) {
    FUNCTION_TRACE("ITableBase::Load");
    std::unique_ptr<Table>& table = Instance();
    if (!table) table.reset(new (std::nothrow) Table());
    if (!table) return false;
    ITableBase& base = *table;
    base.reader_.dr_Free();
    base.path_[0] = 0;
    if (!base.reader_.dr_Load(path)) return false;
    bool fits = base.reader_.dr_GetTableCode() == Row::kTableCode &&
                (base.reader_.dr_GetRecordCount() == 0 || base.reader_.dr_GetShortestRecord() >= sizeof(Row) + 2);
    if (!fits) {
        base.reader_.dr_Free();
        return false;
    }
    snprintf(base.path_, sizeof base.path_, "%s", path);
    if (!table->DataProcess()) {
        base.reader_.dr_Free();
        return false;
    }
    return true;
}

// A table indexed directly by a one-byte key of its rows (every key once).
template <class Row, class Table, class Key>
class IIDTableBase : public ITableBase<Row, Table> {
public:
    static_assert(sizeof(Key) == 1, "the index holds one entry per key byte");

    virtual Key GetKey(const Row& row) const = 0;
    virtual bool IsValidKey(Key key) const { return uint8_t(key) != 0xFF; }

    // Builds the index: no rows or a key that comes twice fail.
    bool DataProcess() override {
        const uint32_t count = this->GetRowCount();
        index_.reset();
        maxKey_ = Key(0);
        if (count == 0) return false;
        uint8_t largest = 0;
        for (uint32_t i = 0; i < count; ++i) largest = std::max<uint8_t>(largest, uint8_t(GetKey(*this->GetRow(i))));
        std::unique_ptr<const Row*[]> index(new (std::nothrow) const Row*[largest + 1u]());
        if (!index) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const Row* row = this->GetRow(i);
            uint8_t key = uint8_t(GetKey(*row));
            if (index[key]) return false;
            index[key] = row;
        }
        index_ = std::move(index);
        maxKey_ = Key(largest);
        return true;
    }

    // The row of a key; null where no row has it.
    const Row* Find(Key key) const {
        return index_ && uint8_t(key) <= uint8_t(maxKey_) ? index_[uint8_t(key)] : nullptr;
    }
    Key GetMaxKey() const { return maxKey_; }

private:
    std::unique_ptr<const Row*[]> index_;
    Key maxKey_ = Key(0);
};

// The start-up wrapper of a table: loads data root + name; on failure logs
// "Fail to read  : <name>" and answers false.
template <class Table>
bool LoadTableOrReport(const char* name) {
    FUNCTION_TRACE("LoadTable");
    std::string path = std::string(DataRoot()) + name;
    if (Table::Load(path.c_str())) return true;
    std::string message = std::string("Fail to read  : ") + name;
    g_Assert.ac_AssertFail(message.c_str(), 0);
    return false;
}

// The same, stopping the server on failure; returns only on success.
template <class Table>
void LoadTable(const char* name) {
    if (LoadTableOrReport<Table>(name)) return;
    std::string message = std::string("Fail to read  : ") + name;
    g_Assert.ac_AssertExit(message.c_str());
}
