#pragma once
// Holders that copy every row of a binary table into a vector; the indexed
// form adds an index of the rows by a 16-bit key inside the row.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataReader.h"

namespace ORVD {

template <class T, class Cmp>
class CommonData {
public:
    explicit CommonData(const char* name) : name_(name), rows_(&ownRows_) {}
    CommonData(const CommonData&) = delete;
    CommonData& operator=(const CommonData&) = delete;
    virtual ~CommonData() = default;

    // Reads "../9Data/Orvel/<name>"; returns only on success.
    void cd_Load() {
        if (!cd_TryLoad()) g_Assert.ac_AssertExit(name_ ? "BinaryDataBox<T>::bdb_ReadData" : "CommonData<T, C>::cd_Load");
    }
    // The same load and failure lines, answering false instead of stopping.
    virtual bool cd_TryLoad();
    // Points the rows at another vector.
    virtual void cd_SetRows(std::vector<T>* rows) { rows_ = rows; }

    const std::vector<T>& cd_Rows() const { return *rows_; }
    const char* cd_Name() const { return name_; }

protected:
    const char* name_;
    std::vector<T>* rows_;
    std::vector<T> ownRows_;
};

template <class T, class Cmp>
bool CommonData<T, Cmp>::cd_TryLoad() {
    FUNCTION_TRACE("CommonData<T, C>::cd_Load");
    if (!name_) {
        g_Assert.ac_AssertFail("CommonData<T, C>::cd_Load : Name NULL", 0);
        return false;
    }
    std::string path = std::string("../9Data/Orvel/") + name_;
    rows_->clear();
    BinaryDataBox<T> box;
    if (!box.bdb_TryReadData(path.c_str())) return false;
    const uint32_t count = box.dr_GetRecordCount();
    rows_->reserve(count);
    for (uint32_t i = 0; i < count; ++i) rows_->push_back(*box.bdb_GetRow(i));
    return true;
}

template <class T, class Cmp, class Key>
class IndexedCommonData : public CommonData<T, Cmp> {
public:
    static_assert(sizeof(Key) == 2, "the key is a 16-bit field of the row");

    // keyOffset: byte offset of the key inside T.
    explicit IndexedCommonData(const char* name, uint32_t keyOffset = 0)
        : CommonData<T, Cmp>(name), keyOffset_(keyOffset + sizeof(Key) <= sizeof(T) ? keyOffset : 0) {}

    bool cd_TryLoad() override {
        bool ok = CommonData<T, Cmp>::cd_TryLoad();
        icd_MakeIndex();
        return ok;
    }
    void cd_SetRows(std::vector<T>* rows) override {
        CommonData<T, Cmp>::cd_SetRows(rows);
        icd_MakeIndex();
    }

    // Index by key; a later row with the same key replaces an earlier one.
    void icd_MakeIndex() {
        index_.clear();
        for (const T& row : *this->rows_) {
            uint8_t bytes[2];
            memcpy(bytes, reinterpret_cast<const uint8_t*>(&row) + keyOffset_, 2);
            uint16_t key = uint16_t(bytes[0] | bytes[1] << 8);
            if (index_.size() <= key) index_.resize(size_t(key) + 1, nullptr);
            index_[key] = &row;
        }
    }

    // The row of a key; null where no row has it.
    const T* icd_Find(Key key) const { return size_t(key) < index_.size() ? index_[size_t(key)] : nullptr; }
    const std::vector<const T*>& icd_Index() const { return index_; }

private:
    uint32_t keyOffset_;
    std::vector<const T*> index_;
};

} // namespace ORVD
