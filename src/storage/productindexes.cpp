#include "storage/productindexes.h"

namespace velmora {

namespace {

// The title index holds the drop-downs' columns too, so that a title search
// combined with any drop-down is answered from the index alone.
const char16_t* const productIndexes[] = {
    u"create index if not exists prod_title on prod (name1, group1, checkstatus, uploadstatus, cate)",
    u"create index if not exists prod_cate on prod (cate)",
    u"create index if not exists prod_group1 on prod (group1)",
    u"create index if not exists prod_checkstatus on prod (checkstatus)",
    u"create index if not exists prod_uploadstatus on prod (uploadstatus)",
};

// In pages of the file (1 KB each): about 64 MB.
constexpr int productCachePages = 65536;

} // namespace

bool prepareProductFile(Database& db) {
    db.exec(QStringLiteral("pragma cache_size = ") + QString::number(productCachePages));
    bool ok = true;
    for (const char16_t* sql : productIndexes)
        ok = db.exec(QString::fromUtf16(sql)) && ok;
    return ok;
}

} // namespace velmora
