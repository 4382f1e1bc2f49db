/*
 * Pairs each select list with the positions its columns are read from, so a query built from a
 * list and the code that decodes its rows agree.
 */
#include "vault/ItemRows.h"

#include "db/Statement.h"
#include "records/ItemMeta.h"

namespace Kelvra {
namespace ItemRows {

const std::string& metaColumns()
{
    static const std::string columns = "uuid,created_at,meta_updated_at,field_updated_at,title,subtitle,icon,favorite,"
                                       "trashed,archived,deleted,auto_submit,category,template,wearable,usage_count,"
                                       "last_used";
    return columns;
}

std::unique_ptr<ItemMeta> metaFromRow(const db::Statement& row, int c, const std::string& vaultUuid)
{
    // Offsets from c follow metaColumns() name by name, so the two change together: with c = 2 the
    // title, fifth in the list, is read from column 6.
    return std::make_unique<ItemMeta>(
        row.text(c), vaultUuid, row.integer64(c + 1), row.integer64(c + 2), row.integer64(c + 3), row.text(c + 4),
        row.text(c + 5), Icon::fromJSONString(row.text(c + 6)), row.integer(c + 7), row.integer(c + 8),
        row.integer(c + 9), row.integer(c + 10), row.integer(c + 11), row.text(c + 12), row.text(c + 13),
        row.integer(c + 14), row.integer(c + 15), row.integer64(c + 16));
}

const std::string& fieldColumns()
{
    // The order is that of FieldColumn: orde comes twelfth, so F_ORDER is 11.
    static const std::string columns = "item_uuid,item_field_uid,label,value,deleted,sensitive,historical,type,"
                                       "form_id,updated_at,value_updated_at,orde,wearable,history,strength,expiry,"
                                       "excluded,extra";
    return columns;
}

} // namespace ItemRows
} // namespace Kelvra
