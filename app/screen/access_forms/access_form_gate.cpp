/*
 * Runs the access check as one coroutine. A progress indicator covers the request, then the
 * reply's status code and its list of forms decide whether to go on, and a blocking form is pushed
 * as a route whose closing value gives the answer. A refused check or an exception ends in an
 * error toast, while leaving the form without a true value ends silently.
 */
#include "app/screen/access_forms/access_form_gate.h"

#include "app/models/access_form/access_form_models.h"
#include "app/models/json_value_readers.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/api_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/screen/access_forms/access_form_gate_screen.h"
#include "app/widget/notices.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/navigation/navigator.h"

#include <QDebug>

#include <stdexcept>

Json AccessFormGate::_decodedMap(const QByteArray &text)
{
    return ApiReplies::objectFromBytes(text);
}

qint64 AccessFormGate::_intValue(const Json &value, qint64 fallback)
{
    return JsonValueReaders::intValue(value).value_or(fallback);
}

QCoro::Task<> AccessFormGate::openIfAllowed(
    std::function<void()> onAllowed, qint64 packageId, QString packageType, QString triggerScope)
{
    // Without a package there is nothing to check against; refusing keeps a gated test closed.
    if (packageId <= 0) {
        qDebug() << "[AccessFormGate] no package to check";
        errorToast(QString::fromLatin1(unableToVerify));
        co_return;
    }
    // The handler below can only note the failure in this flag: C++ does not allow co_await inside
    // a catch block, and closing the progress indicator has to be awaited.
    bool failed = false;
    bool allowed = false;
    showProgress();
    try {
        auto checking = ApiServices::checkAccessForm(packageId, packageType, triggerScope);
        const EnvelopeReply reply = co_await std::move(checking);
        // Closed before the reply is judged, so that neither a toast nor the form screen comes up
        // while the progress indicator is still shown.
        auto closeProgressTask = closeProgress();
        co_await std::move(closeProgressTask);
        const Json body = reply.envelope();
        const qint64 code = ReplyRules::statusCodeAsInteger(body, reply.statusCode);
        if (code != 200) {
            errorToast(ReplyRules::messageTextOr(body, QString::fromLatin1(unableToVerify)));
            co_return;
        }
        const AccessFormCheckResult result = AccessFormCheckResult::fromJson(body);
        // One of the three is enough: a reply with can_continue false and requires_form true but
        // an empty list also passes, as there is no form to show.
        if (result.can_continue || !result.requires_form || result.forms.isEmpty()) {
            allowed = true;
        } else {
            Navigator *navigator = Navigator::instance();
            if (!navigator)
                throw std::runtime_error("no navigator");
            const int route = navigator->push(
                new AccessFormGateScreen(packageType, packageId, result), QStringLiteral("AccessFormGateScreen"));
            auto closing = navigator->result(route);
            const QVariant closedWith = co_await std::move(closing);
            // Going back closes the route with no value, so the type is tested too: text or a
            // number that would merely convert to true does not open the content.
            allowed = closedWith.typeId() == QMetaType::Bool && closedWith.toBool();
        }
    } catch (const std::exception &e) {
        qDebug() << "[AccessFormGate] check failed:" << e.what();
        failed = true;
    }
    if (failed) {
        auto closeProgressTask = closeProgress();
        co_await std::move(closeProgressTask);
        errorToast(QString::fromLatin1(unableToVerify));
        co_return;
    }
    // Called outside the try block, so an exception thrown by the callback is not reported as a
    // failed check.
    if (allowed && onAllowed)
        onAllowed();
}
