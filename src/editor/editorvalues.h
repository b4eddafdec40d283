#pragma once

#include "common/json.h"

#include <QString>

namespace velmora {

struct PictureStore;

// The editor's field values and the product row's columns. Most fields hold
// text; "attr", "custom" and "price" hold dictionaries, "pic" a list of full
// picture paths, "shiptemp" "tempname:" and a template id or a custom
// freight value.

// A cell's text read as a number: a whole number when it is one, else a
// decimal; 0 when the text holds no number.
Value numberValue(const QString& text);

// The value a field starts with for a new product.
Value newProductValue(const QString& fieldId, const Dict& definition);

// The value of a field read from a product row (column -> trimmed text).
// Picture names become full paths in pictureFolder; names of missing files
// are dropped.
Value valueFromRecord(const QString& fieldId, const Dict& record, const QString& pictureFolder);

// Writes the columns of one field value into columns. Pictures, chosen by the
// person, are stored in the store's folder and written as their bare names;
// pictures that cannot be stored are left out.
void writeFieldColumns(const QString& fieldId, const Value& value, PictureStore& store, Dict& columns);

// The result of checking one field before saving. isErr and info are what the
// field's control shows; ok is false when the field keeps the product from
// being saved.
struct FieldCheck {
    bool ok = true;
    bool isErr = false;
    QString info;
};

// Checks one field value. fieldDefs gives the definitions of the price and
// custom cells; attrDefs the definitions of the category's attributes by key.
FieldCheck checkField(const QString& fieldId, const Value& value, const Dict& definition,
                      const Dict& fieldDefs, const Dict& attrDefs = Dict());

inline const QString pictureMessage = QStringLiteral("请设置产品图片");
inline const QString freightMessage = QStringLiteral("请设置运费");
inline const QString priceTiersMessage = QStringLiteral(
    "区间的起始值从1开始，同一区间的最大量必须大于最小量，下一个区间的最小量必须大于上一个区间的最大量");
inline const QString invalidProductMessage =
    QStringLiteral("填写内容有误，请检查红色字体部分，重新填写正确。");
inline const QString productSavedMessage = QStringLiteral("产品保存成功");

} // namespace velmora
