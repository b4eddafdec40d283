// The seller's products in the back office: the form of an existing listing
// (its edit page, also read by downloads), the posts of new and edited
// products with their verification-code rounds, the four product lists with
// paging, a listing's freight XML and the pictures of listings.

#include "sandbox/sandboxstate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace velmora::sandbox {

namespace {

// Indexed by Listing::kind: kind 1 is auditing, 2 editingRequired, 3 offline and 4 onSelling,
// while kind 0 matches a request whose productListType is empty or missing.
const char* const listNames[] = {"", "auditing", "editingRequired", "offline", "onSelling"};

// Shown both on the edit page of a locked listing and as the failure reason when such a listing is
// posted.
const std::string lockedText = "您不能修改审核中的产品";
// Used for templates never saved, for every sample listing, and by the freight XML route when no
// listing matches.
const std::string defaultFreightXml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
    "<freight><template><afs>Y</afs><ass>N</ass><asd>0</asd><lg>CPAM</lg></template></freight>"
    "<freight><template><afs>N</afs><ass>Y</ass><asd>45</asd><lg> EMS </lg></template></freight>"
    "</list>";

using Fields = std::vector<std::pair<std::string, std::string>>;

// Returns the first field with that name, or empty when none has it, so an absent field and an
// empty one look the same to callers.
std::string fieldValue(const Fields& fields, const std::string& name) {
    for (const auto& [key, value] : fields) {
        if (key == name) return value;
    }
    return {};
}

// Searches by pid in order and returns a pointer into data.listings, or null when no listing has
// that pid.
Listing* findListing(SellerData& data, const std::string& pid) {
    for (Listing& listing : data.listings) {
        if (listing.pid == pid) return &listing;
    }
    return nullptr;
}

// The counter belongs to the back office, not the seller, so paths never repeat across sellers.
// For example, pid 1005006011223344 with counter 7 gives /wsphoto/1005006011223344/7.jpg, which
// the /wsphoto/ route serves.
std::string photoPath(SandboxState& state, const std::string& pid, const std::string& bytes) {
    const std::string path = "/wsphoto/" + pid + "/" + std::to_string(state.backOffice.nextPhoto++) + ".jpg";
    state.backOffice.photos[path] = bytes;
    return path;
}

// The form-encoded fields of a body, decoded.
Fields formFields(const std::string& body) {
    // Pairs are split on "&" and each is split at its first "="; duplicate keys are kept in body
    // order. For example, "a=1&b&&c=x+y" gives (a,1), (b,"") and (c,"x y"), because the empty pair
    // is skipped and decode_url turns "+" into a blank. An empty body gives no fields.
    Fields out;
    size_t from = 0;
    while (from <= body.size()) {
        size_t end = body.find('&', from);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(from, end - from);
        const size_t eq = pair.find('=');
        if (!pair.empty()) {
            std::string key = pair.substr(0, eq);
            std::string value = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
            for (std::string* s : {&key, &value})
                *s = httplib::detail::decode_url(*s, true);
            out.emplace_back(key, value);
        }
        from = end + 1;
    }
    return out;
}

// The freight XML of a freight template's last saved form; the sample
// templates, never saved, have the default freight.
std::string freightXmlOf(const SellerData& data, const std::string& templateId) {
    // Only templates saved through save_freight_template.htm have a body.
    const auto body = data.templateBodies.find(templateId);
    if (body == data.templateBodies.end()) return defaultFreightXml;
    const Fields fields = formFields(body->second);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>";
    for (const auto& [key, value] : fields) {
        // Only logistics_ fields with a value count, each making one freight entry in form order;
        // substr(10) drops the "logistics_" prefix.
        if (key.rfind("logistics_", 0) != 0 || value.empty()) continue;
        const std::string carrier = key.substr(10);
        // For example, logistics_EMS=EMS, freightType_EMS=all_free and discount_EMS=30 give afs Y,
        // ass Y, asd 30 and lg EMS.
        const std::string type = fieldValue(fields, "freightType_" + carrier);
        const std::string discount = fieldValue(fields, "discount_" + carrier);
        // A missing discount and a discount of "0" both count as no discount and write asd 0.
        const bool discounted = !discount.empty() && discount != "0";
        xml += std::string("<freight><template><afs>") + (type == "all_free" ? "Y" : "N") + "</afs><ass>" +
               (discounted ? "Y" : "N") + "</ass><asd>" + (discounted ? discount : "0") + "</asd><lg>" +
               htmlEscape(value) + "</lg></template></freight>";
    }
    return xml + "</list>";
}

// The price text with an id for every tier that has none, as the back office
// keeps it.
std::string priceWithIds(const std::string& text, const std::string& pid) {
    // Text that is not a JSON object comes back unchanged.
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    if (!doc.isObject()) return text;
    QJsonObject price = doc.object();
    // n counts tiers across all arrays of the object in its key order, so numbering continues from
    // one array to the next.
    int n = 0;
    for (auto it = price.begin(); it != price.end(); ++it) {
        // Members that are not arrays, such as firstKey in the sample price, are left as they are.
        if (!it->isArray()) continue;
        QJsonArray tiers = it->toArray();
        for (qsizetype i = 0; i < tiers.size(); ++i) {
            // A tier that is not an object becomes an object holding only the new id.
            QJsonObject tier = tiers.at(i).toObject();
            ++n;
            // With the sample price and pid 1005006011223344, the one tier's empty id becomes
            // "1005006011223344-1"; an id already present is kept.
            if (tier.value(QStringLiteral("id")).toString().isEmpty())
                tier.insert(QStringLiteral("id"),
                            QString(QString::fromStdString(pid) + QLatin1Char('-') + QString::number(n)));
            tiers[i] = tier;
        }
        *it = tiers;
    }
    return QJsonDocument(price).toJson(QJsonDocument::Compact).toStdString();
}

// The chosen attributes of a post as the attribute tree the edit page
// carries: one attribute node per posted attribute, its chosen values marked
// selected.
std::string attributeJson(const Fields& fields) {
    // Each node holds a data object and a nodes array; attribute nodes hold their value nodes as
    // children.
    QJsonArray nodes;
    const auto valueNode = [](const std::string& id, const std::string& text) {
        QJsonObject data{{QStringLiteral("nodeType"), QStringLiteral("value")},
                         {QStringLiteral("value"), QString::fromStdString(text)},
                         {QStringLiteral("selected"), QStringLiteral("true")}};
        if (!id.empty()) data.insert(QStringLiteral("id"), QString::fromStdString(id));
        return QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("nodes"), QJsonArray()}};
    };
    const auto attributeNode = [](const std::string& id, const std::string& showType,
                                  const QJsonArray& values) {
        QJsonObject data{{QStringLiteral("nodeType"), QStringLiteral("name")},
                         {QStringLiteral("id"), QString::fromStdString(id)},
                         {QStringLiteral("value"), QString::fromStdString(id)},
                         {QStringLiteral("showType"), QString::fromStdString(showType)}};
        return QJsonObject{{QStringLiteral("data"), data}, {QStringLiteral("nodes"), values}};
    };
    for (const auto& [key, value] : fields) {
        std::string id;
        std::string showType;
        QJsonArray values;
        if (key == "sysAttrIdAndName") {
            // For example, "2-0" gives id 2; a value with no "-" is used whole as the id.
            id = value.substr(0, value.find('-'));
            showType = fieldValue(fields, "sysAttrShowType" + id);
            for (const auto& [k, v] : fields) {
                if (k != "sysAttrValueIdAndValue" + id) continue;
                // A chosen value is sent as its id and "-0"; a typed one as it is.
                const bool chosen = v.size() > 2 && v.compare(v.size() - 2, 2, "-0") == 0;
                values.append(chosen ? valueNode(v.substr(0, v.size() - 2), v) : valueNode(std::string(), v));
            }
        } else if (key.rfind("sysAttrIdAndUnit", 0) == 0 || key.rfind("otherAttrContext", 0) == 0) {
            const bool unit = key[0] == 's';
            id = key.substr(16);
            // Repeated keys make a single node: the first occurrence collects every field with
            // that exact key, and later ones find the id already in nodes. Any node with the same
            // id counts, including one made from sysAttrIdAndName.
            bool seen = false;
            for (const QJsonValue& node : nodes)
                seen =
                    seen || node[QStringLiteral("data")][QStringLiteral("id")].toString().toStdString() == id;
            if (seen) continue;
            showType = unit ? "unit" : "other";
            for (const auto& [k, v] : fields) {
                // Unit values use the value as their id; other values carry no id.
                if (k == key) values.append(unit ? valueNode(v, v) : valueNode(std::string(), v));
            }
        } else {
            continue;
        }
        // The attribute id is written as both the node's id and its value.
        nodes.append(attributeNode(id, showType, values));
    }
    return QJsonDocument(nodes).toJson(QJsonDocument::Compact).toStdString();
}

// Fields the edit page writes in a way of their own, or not at all.
bool writtenApart(const std::string& name) {
    // Token fields are written again by formTokens. Photos, price, custom attributes and detail
    // each have their own markup in editPage, while _art_ and imagePassword are dropped.
    static const char* const apart[] = {"imageURLs",      "priceJson",       "detail",
                                        "customAttrName", "customAttrValue", "_fmw.w._0.s",
                                        "_fmw.w._0.r",    "identityCode",    "_csrf_token_",
                                        "_art_",          "imagePassword",   "sysAttrIdAndName"};
    for (const char* a : apart) {
        if (name == a) return true;
    }
    // Every sysAttr and otherAttrContext field reaches the page only through the attribute tree.
    return name.rfind("sysAttr", 0) == 0 || name.rfind("otherAttrContext", 0) == 0;
}

std::string editPage(const Listing& listing, const SellerData& data) {
    std::string page = "<html><head><meta charset=\"utf-8\"><title>Edit product</title><script>\n";
    page += "var photos = [";
    int n = 0;
    for (const std::string& photo : listing.photos) {
        const std::string order = std::to_string(++n);
        // Each URL gets its position appended as a query, so the second photo becomes
        // "/wsphoto/p/8.jpg?2" with order 2.
        page += std::string(n > 1 ? "," : "") + "{fileURL:'" + photo + "?" + order + "',order:" + order + "}";
    }
    // The attribute tree is written as the argument of eval, assigned to a window property whose
    // name is this literal text.
    page += "];\nwindow[\"SLITERAL([$]!sysAttrjson)\"] = eval(" + attributeJson(listing.fields) + ");\n";
    // Carries the token issued just before by the edit route, which a later post must send back.
    page += "</script></head><body>\n<form id=\"edit-form\" method=\"post\">\n" + formTokens(data);
    // Every other stored field becomes a hidden input, in stored order, with duplicates repeated.
    for (const auto& [name, value] : listing.fields) {
        if (writtenApart(name)) continue;
        page += "<input type=\"hidden\" name=\"" + htmlEscape(name) + "\" value=\"" + htmlEscape(value) +
                "\" />\n";
    }
    page += "<input type=\"hidden\" name=\"priceJson\" value=\"" +
            htmlEscape(priceWithIds(fieldValue(listing.fields, "priceJson"), listing.pid)) + "\" />\n";
    // All customAttrName checkboxes come first and all customAttrValue ones after, each checked.
    for (const char* custom : {"customAttrName", "customAttrValue"}) {
        for (const auto& [name, value] : listing.fields) {
            if (name == custom)
                page += std::string("<input type=\"checkbox\" name=\"") + custom + "\" value=\"" +
                        htmlEscape(value) + "\" checked />\n";
        }
    }
    page += "<textarea name=\"detail\" rows=\"10\">" + htmlEscape(fieldValue(listing.fields, "detail")) +
            "</textarea>\n</form></body></html>";
    return page;
}

std::string failurePage(const std::string& reason) {
    // The reason is escaped and placed after a fixed prefix inside an error div.
    return "<html><head><meta charset=\"utf-8\"></head><body><div class=\"error\">提交失败：" +
           htmlEscape(reason) + "</div></body></html>";
}

// Starts a verification-code round: the next post must carry this _art_ and a non-empty
// imagePassword.
std::string codePage(SandboxState& state, SellerData& data) {
    data.codeAsked = true;
    // art takes the serial before issueTokens increments it, so art and token share a number:
    // serial 5 gives "art5" and "tk5", then becomes 6.
    data.art = "art" + std::to_string(state.backOffice.tokenSerial);
    issueTokens(state, data);
    // The picture URL carries the art as sessionID, but the checkcode route does not read it.
    return "<html><head><meta charset=\"utf-8\"></head><body><form method=\"post\">\n" + formTokens(data) +
           "<input type=\"hidden\" name=\"_art_\" value=\"" + data.art + "\" />\n<img src=\"" +
           state.baseUrl(Host::BackOffice) + "/checkcode.htm?sessionID=" + data.art +
           "\" id=\"checkcode\" />\n<input type=\"text\" name=\"imagePassword\" value=\"\" "
           "/>\n</form></body></html>";
}

// The pictures of a post: new ones from the picture bank, kept ones from the
// listing. Empty, with the reason, when a line names a picture not there.
std::vector<std::string> postedPhotos(SandboxState& state, const std::string& pid, const std::string& lines,
                                      std::string& reason) {
    std::vector<std::string> photos;
    const std::string bankBase = state.baseUrl(Host::PictureBank);
    size_t from = 0;
    // Lines end in CRLF; a last line without one runs to the end of the text, and empty lines are
    // skipped.
    while (from < lines.size()) {
        size_t end = lines.find("\r\n", from);
        if (end == std::string::npos) end = lines.size();
        const std::string line = lines.substr(from, end - from);
        from = end + 2;
        if (line.empty()) continue;
        const size_t at = line.find("|fileURL:");
        // The URL runs from after "|fileURL:", which is nine characters, to the next "|" or the
        // end of the line.
        const std::string url =
            at == std::string::npos ? std::string() : line.substr(at + 9, line.find('|', at + 9) - at - 9);
        // A new picture must have a picture-bank URL; the rest of the URL is the bank key, and its
        // bytes are stored under a fresh path for this pid.
        if (line.find("|fileFlag:add|") != std::string::npos && url.rfind(bankBase, 0) == 0) {
            const auto found = state.backOffice.bank.find(url.substr(bankBase.size()));
            if (found != state.backOffice.bank.end()) {
                photos.push_back(photoPath(state, pid, found->second));
                continue;
            }
        } else if (line.find("|fileFlag:no|") != std::string::npos) {
            const auto found = state.backOffice.photos.find(url);
            if (found != state.backOffice.photos.end()) {
                photos.push_back(url);
                continue;
            }
        }
        // One bad line fails the whole post, and no pictures are returned.
        reason = "图片无效";
        return {};
    }
    // A post with no picture lines at all also fails, with its own reason.
    if (photos.empty()) reason = "没有图片";
    return photos;
}

// The delay after a scripted late success.
constexpr std::chrono::seconds lateAnswerPause{4};

// Every post is recorded before any check, so failed posts appear in productPosts too. The checks
// run in this order: listing, token, code round, scripted answer or code count, subject and
// category, price, pictures. The first that fails answers with a failure page.
void handlePost(SandboxState& state, const std::string& account, const httplib::Request& request,
                httplib::Response& response, bool existing) {
    const RecordedRequest sent = recordOf(request, request.body);
    Fields fields;
    // The multipart body is split before the lock is taken.
    for (const MultipartPart& part : multipartParts(request.body, sent.header("Content-Type").toStdString()))
        fields.emplace_back(part.name, part.content);

    std::unique_lock lock(state.mutex);
    ProductPost post;
    post.account = QString::fromStdString(account);
    post.target = QString::fromStdString(request.target);
    for (const auto& [name, value] : fields)
        post.fields.append({QString::fromStdString(name), QString::fromStdString(value)});
    state.backOffice.productPosts.append(post);

    const auto answer = [&response](const std::string& page) {
        response.set_content(page, "text/html; charset=utf-8");
    };
    SellerData& data = sellerData(state, account);
    Listing* listing = nullptr;
    if (existing) {
        listing = findListing(data, request.get_param_value("productId"));
        // Both the query's productId and the form's productid must name the listing.
        if (!listing || fieldValue(fields, "productid") != listing->pid)
            return answer(failurePage("产品不存在"));
        if (listing->locked) return answer(failurePage(lockedText));
    }
    // The token is cleared after each successful post, so an empty token fails too; a second post
    // from the same page fails until a page is loaded again.
    if (fieldValue(fields, "_csrf_token_") != data.token || data.token.empty())
        return answer(failurePage("页面已过期"));
    bool answersCode = false;
    if (data.codeAsked) {
        // Only the art is compared; the code itself is not checked beyond being non-empty.
        if (fieldValue(fields, "_art_") != data.art || fieldValue(fields, "imagePassword").empty())
            return answer(failurePage("验证码错误"));
        data.codeAsked = false;
        answersCode = true;
    }
    bool late = false;
    // Scripted answers are taken one per post that gets this far, front first, and they override
    // codeEvery. A late success goes on as a success and pauses at the end.
    if (!state.backOffice.postAnswers.empty()) {
        const PostAnswer scripted = state.backOffice.postAnswers.front();
        late = scripted == PostAnswer::LateSuccess;
        state.backOffice.postAnswers.erase(state.backOffice.postAnswers.begin());
        if (scripted == PostAnswer::AskCode) return answer(codePage(state, data));
        if (scripted == PostAnswer::Failure) return answer(failurePage("类目属性不正确"));
    } else if (state.backOffice.codeEvery > 0 && !answersCode &&
               ++state.backOffice.postsCounted % state.backOffice.codeEvery == 0) {
        // A post that carries a code is let through, or no post would ever pass with every 1.
        return answer(codePage(state, data));
    }
    if (fieldValue(fields, "subject").empty() || fieldValue(fields, "categoryId").empty())
        return answer(failurePage("缺少标题或类目"));
    if (!QJsonDocument::fromJson(QByteArray::fromStdString(fieldValue(fields, "priceJson"))).isObject())
        return answer(failurePage("价格不正确"));

    // A new product's id is taken before its pictures are checked, so a post that fails on
    // pictures still uses up an id.
    const std::string pid = existing ? listing->pid : std::to_string(state.backOffice.nextProductId++);
    std::string reason;
    const std::vector<std::string> photos = postedPhotos(state, pid, fieldValue(fields, "imageURLs"), reason);
    if (photos.empty()) return answer(failurePage(reason));
    if (!existing) {
        Listing made;
        made.pid = pid;
        data.listings.push_back(made);
        listing = &data.listings.back();
    }
    const std::string templateId = fieldValue(fields, "freightTemplateId");
    // "-1" keeps the listing's current freight XML unless it has none. A new listing has none, so
    // its XML is computed, falling back to the default when that id has no saved body.
    if (templateId != "-1" || listing->freightXml.empty())
        listing->freightXml = freightXmlOf(data, templateId);
    // Fields are replaced whole, token fields and code answers included; editPage leaves those
    // out.
    listing->fields = fields;
    listing->photos = photos;
    // Whatever is submitted goes to audit.
    listing->kind = 1;
    // Clearing the token means the next post needs a freshly loaded page.
    data.token.clear();
    answer("<html><head><meta charset=\"utf-8\"></head><body><p>产品信息已经成功提交，请等待审核。</p>"
           "<a href=\"/wsproduct/manageproduct/manageProductList.htm?import_product_id=" +
           pid + "&amp;from=post\">查看产品</a></body></html>");
    // The lock is released before the pause so other requests go on. The listing is already
    // stored, but the client gets the answer only when the handler returns.
    if (late) {
        lock.unlock();
        std::this_thread::sleep_for(lateAnswerPause);
    }
}

std::string listPage(SandboxState& state, SellerData& data, const httplib::Request& request) {
    // A missing type is empty and so matches kind 0.
    const std::string type = request.get_param_value("productListType");
    // The name is trimmed and matched as a case-insensitive substring of the subject.
    const QString name = QString::fromStdString(request.get_param_value("searchProductName")).trimmed();
    const std::string group = request.get_param_value("refreshGroupId");
    // A missing or non-numeric page reads as 0 and is raised to 1.
    const int page = std::max(1, std::atoi(request.get_param_value("page").c_str()));
    std::vector<const Listing*> chosen;
    for (const Listing& listing : data.listings) {
        if (type != listNames[listing.kind]) continue;
        if (!name.isEmpty() && !QString::fromStdString(fieldValue(listing.fields, "subject"))
                                    .contains(name, Qt::CaseInsensitive))
            continue;
        // The group matches as a substring of groupId, so "21" also matches group 211.
        if (!group.empty() && fieldValue(listing.fields, "groupId").find(group) == std::string::npos)
            continue;
        chosen.push_back(&listing);
    }
    const size_t size = size_t(std::max(1, state.backOffice.listPageSize));
    std::string out = "<div class=\"product-list\"><ul>\n";
    // With a page size of 5, page 2 shows matches 5 to 9 counted from zero, and Next appears when
    // more than 10 match.
    for (size_t i = size_t(page - 1) * size; i < chosen.size() && i < size_t(page) * size; ++i) {
        const Listing& listing = *chosen[i];
        out += "<li><a target=\"_blank\" class=\"picRind\" href=\"" + state.baseUrl(Host::Home) +
               "/product_detail.htm?productId=" + listing.pid + "\"><img src=\"" +
               (listing.photos.empty() ? std::string() : listing.photos.front()) + "\" /></a><span>" +
               htmlEscape(fieldValue(listing.fields, "subject")) + "</span></li>\n";
    }
    out += "</ul>";
    if (size_t(page) * size < chosen.size()) out += "<a href=\"#\" class=\"page-next\">Next</a>";
    return out + "</div>";
}

} // namespace

// Only <, >, & and " are escaped; single quotes and UTF-8 bytes pass through unchanged.
std::string htmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

// The serial is shared by all sellers, so no two issued tokens are equal. Issuing replaces the
// seller's token, so pages issued earlier stop matching.
void issueTokens(SandboxState& state, SellerData& data) {
    data.token = "tk" + std::to_string(state.backOffice.tokenSerial++);
}

std::string formTokens(const SellerData& data) {
    // The csrf token is the one a post must carry back; the others are
    // derived from it, so every page has its own.
    const std::pair<const char*, std::string> tokens[] = {
        {"_fmw.w._0.s", data.token + "s"},
        {"_fmw.w._0.r", data.token + "r"},
        {"identityCode", data.token + "i"},
        {"_csrf_token_", data.token},
    };
    std::string out;
    for (const auto& [name, value] : tokens)
        out += std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + value + "\" />\n";
    // The picture-bank usage line is fixed text.
    return out + "<div class=\"photobank\">Used 12 &nbsp; Available 988</div>\n";
}

// Sample kinds cover every list, and the second sample is locked. Photos are stored under new
// paths on each call.
void makeSampleListings(SandboxState& state, SellerData& data) {
    struct Sample {
        const char* pid;
        int kind;
        bool locked;
        const char* subject;
        const char* category;
    };
    // The first three are the listings of the sample products.
    const Sample samples[] = {
        {"1005006011223344", 4, false, "Shockproof Clear Silicone Phone Case", "300003001"},
        {"1005005099887766", 1, true, "Men Automatic Mechanical Watch", "300005002"},
        {"1005004411223355", 2, false, "Women Ankle Boots Chunky High Heels", "300002003"},
        {"1005003300000001", 3, false, "Retro Canvas Backpack", "300001001"},
        {"1005003300000002", 4, false, "Silk Scarf Floral", "300001001"},
        {"1005003300000003", 4, false, "Leather Belt Classic", "300001001"},
        {"1005003300000004", 4, false, "Cotton Socks 5 Pairs", "300001001"},
    };
    // Pictures are reused in turn: with three pictures, the seven samples get pictures 0, 1, 2, 0,
    // 1, 2, 0. With none, the samples have no photos.
    size_t picture = 0;
    for (const Sample& sample : samples) {
        Listing listing;
        listing.pid = sample.pid;
        listing.kind = sample.kind;
        listing.locked = sample.locked;
        listing.fields = {
            {"subject", sample.subject},
            {"keywords", "sample"},
            {"categoryId", sample.category},
            {"summary", std::string(sample.subject) + " sample listing"},
            {"productUnit", "100000015"},
            {"packageType", "sell_by_piece"},
            {"lotNum", "1"},
            {"grossWeight", "0.5"},
            {"isPackSell", "N"},
            {"packageLength", "10"},
            {"packageWidth", "10"},
            {"packageHeight", "10"},
            {"wsValidNum", "30"},
            {"freightTemplateId", "1001"},
            {"priceJson", "{\"\":[{\"amountMin\":\"1\",\"amountMax\":\"9\",\"price\":\"9.9\",\"sendDay\":"
                          "\"7\",\"id\":\"\"}],"
                          "\"firstKey\":\"\"}"},
            {"detail", std::string("<p>") + sample.subject + "</p>"},
            {"sysAttrIdAndName", "2-0"},
            {"sysAttrShowType2", "input"},
            {"sysAttrValueIdAndValue2", "Velmora"},
            {"customAttrName", "Material"},
            {"customAttrValue", "Cotton"},
        };
        if (!state.pictures.empty())
            listing.photos.push_back(
                photoPath(state, sample.pid, state.pictures[picture++ % state.pictures.size()]));
        listing.freightXml = defaultFreightXml;
        data.listings.push_back(listing);
    }
    data.listingsMade = true;
}

void addProductRoutes(SandboxState& state) {
    // Both product posts are multipart, and handlePost splits their bodies itself.
    state.rawBodyPaths.insert("/wsproduct/post_wholesale_product.htm");
    state.rawBodyPaths.insert("/wsproduct/edit_wholesale_product.htm");

    officePage(
        state, "GET", "/wsproduct/edit_wholesale_product.htm",
        [&state](const std::string& account, const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(state.mutex);
            SellerData& data = sellerData(state, account);
            Listing* listing = findListing(data, request.get_param_value("productId"));
            std::string page;
            if (!listing)
                page = "<html><body><p>产品不存在</p></body></html>";
            else if (listing->locked)
                page = "<html><head><meta charset=\"utf-8\"></head><body><div class=\"error\">" + lockedText +
                       "。请在24小时后再进行此操作。</div></body></html>";
            else {
                // Opening the edit page issues a fresh token and ends any pending code round.
                issueTokens(state, data);
                data.codeAsked = false;
                page = editPage(*listing, data);
            }
            response.set_content(page, "text/html; charset=utf-8");
        });
    officePage(
        state, "POST", "/wsproduct/post_wholesale_product.htm",
        [&state](const std::string& account, const httplib::Request& request, httplib::Response& response) {
            handlePost(state, account, request, response, false);
        });
    officePage(
        state, "POST", "/wsproduct/edit_wholesale_product.htm",
        [&state](const std::string& account, const httplib::Request& request, httplib::Response& response) {
            handlePost(state, account, request, response, true);
        });

    officePage(
        state, "POST", "/wsproduct/manageproduct/ajax_product_list.htm",
        [&state](const std::string& account, const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(state.mutex);
            response.set_content(listPage(state, sellerData(state, account), request),
                                 "text/html; charset=utf-8");
        });

    officePage(
        state, "GET", "/wsproduct/freight/product_freight_xml.htm",
        [&state](const std::string& account, const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(state.mutex);
            // This route reads the id from "productid" in lower case; an unknown id gets the
            // default XML.
            const Listing* listing =
                findListing(sellerData(state, account), request.get_param_value("productid"));
            response.set_content(listing ? listing->freightXml : defaultFreightXml,
                                 "text/xml; charset=utf-8");
        });

    // Photos are served by exact path without officePage. httplib's path excludes the query, so
    // the "?n" added in editPage does not change which photo is found.
    state.host(Host::BackOffice)
        .Get(R"(/wsphoto/.+)", [&state](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(state.mutex);
            const auto found = state.backOffice.photos.find(request.path);
            if (found == state.backOffice.photos.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second, "image/jpeg");
        });
    state.host(Host::BackOffice)
        .Get("/checkcode.htm", [](const httplib::Request&, httplib::Response& response) {
            response.set_content(captchaPicture(), "image/png");
        });
}

} // namespace velmora::sandbox
