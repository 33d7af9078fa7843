// The "#"-command text-table reader over arbitrary bytes, then its queries over
// whatever tables, columns and records it kept.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/OrvelScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    OrvelScript doc;
    doc.ss_ReadBytes("fuzz.txt", data, size);
    for (int t = 0; t < doc.ss_TableCount(); ++t) {
        const ORTable* table = doc.ss_TableAt(t);
        std::string tableName(table->name.fn_Data(), table->name.fn_Length());
        for (const auto& column : table->columns) {
            std::string columnName(column->ch_Name().fn_Data(), column->ch_Name().fn_Length());
            int kind = 0;
            doc.ss_FindRecord(tableName.c_str(), columnName.c_str(), "0", 0);
            doc.ss_GetFieldWhereInt(columnName.c_str(), tableName.c_str(), "", 0, 1, &kind);
            if (doc.ss_MakePrimaryKey(tableName.c_str(), columnName.c_str()))
                doc.ss_GetFieldByKey(columnName.c_str(), tableName.c_str(), "a", &kind);
        }
        volatile uint8_t sum = 0;
        // Every field of every kept record lies inside its record's data.
        for (const ORRecord& record : table->records)
            for (int b = 0; b < record.fieldCount; ++b) {
                const ORField f = table->Field(uint32_t(&record - table->records.data()), b);
                sum = sum + f.bytes[f.header->ch_Size() - 1];
                f.f_Match("1");
            }
        doc.ss_GetRecordByOrder(tableName.c_str(), 0);
    }
    volatile size_t n = doc.ss_GetScrString("DeamonDead").size();
    (void)n;
    return 0;
}
