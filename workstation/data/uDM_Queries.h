#pragma once
// The data module's query components, one per text under sql/workstation/, and the state
// its operations keep between calls. Made once by TDM and shared by its area classes;
// known to the data module's own files only.

#include "Dataset.h"
#include "Query.h"

#include <QHash>
#include <memory>
#include <vector>

namespace dm_detail {

struct Queries {
    explicit Queries(db::Connection& connection);

    // Start-up (TDM); NastrPredprQ: EnterpriseData, invoicesDelQ: InvoiceStore too
    db::Query TradeTablesQ;
    db::Query ChangeColl;
    db::Query invoicesDelQ;
    db::Query NastrPredprQ;
    // Invoice store (InvoiceStore)
    db::Query InvInsertQ;
    db::Query rosterInsertQ;
    db::Query descriptionsInsQ;
    db::Query consignorsInsQ;
    db::Query consigneesInsQ;
    db::Query documentsInsQ;
    db::Query UpdateDocumentQ;
    db::Query CheckDocExistQ;
    db::Query CheckRefundQ;
    db::Query CheckInvoiceExistQ;
    db::Query InvDeleteQ;
    db::Query UpdateHistoryNumberQ;
    db::Query UpdateInvDescQ;
    db::Query UpdateInvForeignInfoQ;
    db::Query completedUpdQ;
    db::Query UpdateVendorQ;
    db::Query UpdateInvoiceQ;
    db::Query StatusUpdateQuery;
    // Subdivisions and counterparties (EnterpriseData)
    db::Query PredprQ;
    db::Query PredprQBuh;
    db::Query RecipientQ;
    // Settings, statistics and enterprise search dialogs (DialogLookups)
    db::Query PredprsQ;
    db::Query DeistSelQ;
    db::Query DeistChanger;
    db::Query DeistChangerPost;
    db::Query ChangePicker;
    db::Query statQ;
    db::Query ListQ;
    db::Query SelectPredpr;
    db::Query PrintSelect;
    db::Query SearchQuery;
    // Document lists (DocumentsData; PickChange: ListActionsData too)
    db::Query DataQ;
    db::Query CreateQ;
    db::Query InsertQ;
    db::Query SelectDocs;
    db::Query DataQBuh;
    db::Query CreateQBuh;
    db::Query InsertQBuh;
    db::Query SelectDocsBuh;
    db::Query PickChange;
    // Document lines (DocumentsData; their fields and prices: DocumentPrices)
    db::Query SpecQ;
    db::Query SpecQBuh;
    // The document totals' own line queries, one per side (see DocumentPrices.h).
    db::Query TotalsLinesQ;
    db::Query TotalsLinesQBuh;
    // Invoice numbering (DocumentsData)
    db::Query FreeInvNumber;
    db::Query FreeInvNumberBuh;
    db::Query CheckDocInvoicedQ;
    // Invoice list (InvoiceListData; invoicesSelQ: read and moved by the list actions)
    db::Query Data2Q;
    db::Query invoicesSelQ;
    db::Query rosterStrings;
    // E-invoice XML detail queries (InvoiceListData)
    db::Query consignorsSelQ;
    db::Query consigneesSelQ;
    db::Query documentsSelQ;
    db::Query rosterSelQ;
    db::Query descriptionsSelQ;
    // Status files (StatusData)
    db::Query SelectSenderList;
    db::Query SelectInvoicesList;
    db::Query SelectXMLSender;
    db::Query UpdateInvoiceStatus;
    // Invoice list actions (ListActionsData)
    db::Query FreeInvNumberLight;
    db::Query NewYearUpdate;
    db::Query PickQuery;
    db::Query PickUslugi;
    db::Query SearchByDocNumber;
    db::Query PredprSelQ;
    db::Query SearchOriginal;
    db::Query SelectInvDocuments;
    db::Query UpdateInvDocument;
    db::Query DeleteAkt;
    db::Query UpdateAkt;

    // How a row of the document query goes into the side's temporary table: the insert's
    // parameter names and the column types, in the table's column order.
    struct InsertPlan {
        QStringList names;
        std::vector<db::FieldType> types;
        // Resolved for the source's field list: the insert's parameter positions and the
        // source's columns (-1: absent, stays NULL).
        std::shared_ptr<const std::vector<db::FieldDef>> source;
        std::vector<int> params;
        std::vector<int> columns;
        // The values of the row being copied, by parameter position, kept for the next row;
        // texts that a conversion made.
        std::vector<db::BindValue> values;
        std::vector<QByteArray> spill;
    };
    InsertPlan insertPlan[2];
    // Where each document stands in a side's document query, by IdDoc: its first row's id
    // (bookmark), built once per load of the query rather than a scan per document.
    struct SourceIndex {
        quint64 loadId = 0;
        QHash<qint64, db::Dataset::Bookmark> rowOf;
    };
    SourceIndex sourceIndex[2];
};

} // namespace dm_detail
