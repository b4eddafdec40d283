#pragma once

#include "backoffice/descriptionpass.h"
#include "backoffice/login.h"
#include "backoffice/postrules.h"
#include "backoffice/prepublishcheck.h"
#include "common/json.h"

#include <QString>

#include <functional>

namespace velmora {

struct CommandContext;

inline constexpr auto uploadTestAccountRefusal =
    u"当前账户是测试账户，不能上传，请先在账户管理中设置您的账户";
inline constexpr auto nothingTickedText = u"请选择要上传的产品";
inline constexpr auto uploadingText = u"正在上传产品，请稍候…";
inline constexpr auto failureHintText = u"请在最后一列查看上传失败的原因。";
inline constexpr auto interruptedPostUnsettledText =
    u"上次上传在提交产品时中断，未能在后台产品列表中确认其结果，请稍后再上传。";

// The err texts of a product's failed upload.
inline constexpr auto lockedErr = u"您不能修改审核中的产品。请在24小时后再进行此操作。";
inline constexpr auto noPictureErr = u"无图片或尺寸不正确";
inline constexpr auto invalidCateErr = u"类目失效，请重新更新类目数据，然后调整此产品目录";
inline constexpr auto badPriceErr = u"价格不正确";
inline constexpr auto refusedErr = u"请更新类目属性";
inline constexpr auto noCodeErr = u"未输入验证码，上传已停止";
inline constexpr auto unsavedErr = u"上传结果未能保存到产品记录";

// The waits of an upload. The seller's interval before every post goes
// through waitInterval, so that tests record it instead of sleeping.
struct UploadWaits {
    LoginWaits login;
    DocumentWaits document;
    std::function<void(double seconds)> waitInterval;
};

struct UploadResult {
    int uploaded = 0;
    int failed = 0;
    bool stopped = false; // refused before the run, or given up at a code
    QString message;      // the final message; empty when refused
    int skipped = 0;      // left out because they failed the check before the run
    int notUploaded = 0;  // left when the person stopped the run
};

// Whether the products are checked (checkProducts) before anything is posted.
enum class UploadCheck { Off, On };

// "确定要上传N个产品吗？"
QString confirmUploadText(int count);
// "产品上传完成！成功N个，失败M个。" with the hint when something failed.
QString uploadDoneText(int successes, int failures);
// "产品上传已停止：成功N个，失败M个，K个未上传。" with the same hint.
QString uploadStoppedText(int successes, int failures, int left);

// The upload command: the ticked products (selIdDic) in ascending id, each
// into its own listing, with the outcome written into its row. With the
// check on, products that fail it are named and, when the person agrees,
// left out; otherwise nothing is posted.
UploadResult uppro(CommandContext& cx, const UploadWaits& waits = {}, UploadCheck check = UploadCheck::Off);

// The question when products failed the check: the first of them with their
// problems, then "是否只上传通过检查的M个产品？".
QString uploadCheckQuestion(const QList<ProductCheck>& checks);

// Uploads one product (a row of prod read as a record) and writes its
// outcome into row `id`; a product the post rules refuse is not sent, its
// err naming the problems. templateId is the run's working freight template
// (found again when empty). False when the person gave up at a code.
bool uploadProduct(CommandContext& cx, qint64 id, const Dict& row, QString& templateId, UploadResult& counts,
                   const UploadWaits& waits, PostRules& rules);

} // namespace velmora
