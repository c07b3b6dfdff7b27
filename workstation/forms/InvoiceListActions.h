#pragma once
// The commands of the invoice tab's list: copy, renumber, the documents, reference and
// export-data dialogs, the additional information, the year renumbering, the picks,
// deletion and the search by document number. Their input boxes and dialogs go through the
// tab's InputQuery and ShowModal. GUI thread only. Owned by the tab.

#include "uDM.h"

#include <QObject>

class TInvoicesTab;
class TfrmMain;

class InvoiceListActions : public QObject {
    Q_OBJECT
public:
    // Connects the tab's context menu, pick menu, delete button and search panel.
    InvoiceListActions(TInvoicesTab& tab, TfrmMain& main, TDM& dm);

    void CopyInvNumberBtnClick();
    void ChangeInvNumberBtnClick();
    void ShowInvDocBtnClick();
    void AddVendoInvoiceBtnClick();
    void AddDescriptionBtnClick();
    void AddForeignCountyInfoBtnClick();
    void UpdateYearInvNumbersBtnClick();
    void SelInvWithErrorsBtnClick();
    void SelNotFoundInvBtnClick();
    void SelUslInvBtnClick();
    void DeleteInvoiceBtnClick();
    void SearchPanelBtnClick();
    void SearchBtnClick();
    // A move of the search's hits (navigator buttons): the list follows the hit.
    void SearchDBNavClick(bool next);

private:
    // Replaces the picks by those of `which` (the grid frozen meanwhile).
    void PickInvoices(TDM::InvoicePick which);
    // After a write that found its invoice renumbered or deleted on another workstation (the
    // message already shown): the list built anew from the database, whose rows the other
    // workstation changed, at the invoice when it is still listed.
    void RereadInvoices(const InvoiceKey& key);

    TInvoicesTab& tab_;
    TfrmMain& main_;
    TDM& dm_;
};
