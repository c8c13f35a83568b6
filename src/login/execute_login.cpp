/*
 * Puts the operator record into its pre-login state and opens the dialog without blocking, so the
 * outcome arrives through `done`.
 */
#include "execute_login.h"

#include "login/login_form.h"

TfrmLogin* ExecuteLogin(LoginEnvironment& env, std::function<void(bool)> done) {
    TROperator& op = env.ctx.Operator;
    // Set first: the form's constructor already binds probe sockets to both ports.
    op.LocalPushPort = 2910;
    op.LocalQuotePort = 2930;
    op.MaySend = true;
    op.AwaitingAnswer = true;
    op.ShowSystemInfo = false;

    auto* form = new TfrmLogin(env);
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QDialog::finished, form,
                     [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
    form->open();
    return form;
}
