#pragma once

#include "common/json.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace velmora {

class Session;

// The rules a product's post follows for what the upload would otherwise
// change or leave out on the way: its pictures, the pictures of its
// description, its custom attributes and its price table. The check before
// an upload and the upload itself both ask these rules, so a product that
// passes is posted as it stands and one that fails is refused with the same
// words.
class PostRules {
public:
    explicit PostRules(const Session& session);

    // The problems of the picture list (pic: a JSON list of file names).
    QStringList pictures(const QString& picText);
    // The problems of the local pictures a description names.
    QStringList descriptionPictures(const QString& html);
    // The problems of the custom attributes (custom: name -> value).
    QStringList customAttributes(const QString& customText) const;
    // The problems of the price table.
    QStringList prices(const QString& priceText) const;

    // Every problem of a product row (columns pic, des, custom and price).
    QStringList check(const Dict& row);

private:
    enum class FileState { Fine, Missing, Empty, NotAPicture, TooLarge };
    FileState fileState(const QString& name);
    QString fileProblem(const QString& name, const QString& place);

    const Session& session_;
    QHash<QString, FileState> states_; // file name -> state, for the rules' lifetime
};

} // namespace velmora
