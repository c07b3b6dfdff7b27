/*
 * Builds every query component of Queries on one connection, each from a named SQL text under the
 * workstation prefix, all in the constructor's initializer list. Most are made with sqlQuery,
 * while the settings, statistics and search dialog group goes through dialogQuery. The
 * initializers follow the members' declaration order, which is the order C++ constructs them in
 * anyway. If one component throws, construction stops and the components already built are
 * destroyed. insertPlan and sourceIndex are not named here, so they start from their default
 * member values.
 */
#include "uDM_Queries.h"

#include "uDM_Internal.h"

namespace dm_detail {

namespace {
// Prefixes name with "workstation/" and asks db::Query::fromSql for that text, so "DataQ" loads
// "workstation/DataQ". The query is returned by value into the member it initialises.
db::Query sqlQuery(db::Connection& c, const char* name)
{
    return db::Query::fromSql(c, QStringLiteral("workstation/") + QLatin1String(name));
}
} // namespace

// A member's name usually matches its text's name, with some exceptions. UpdateVendorQ and
// UpdateInvoiceQ load UpdateVendor and UpdateInvoice. TotalsLinesQ and TotalsLinesQBuh load the
// same SpecQ and SpecQBuh texts as the line queries, but as components of their own, so opening or
// moving one pair leaves the other's state alone.
Queries::Queries(db::Connection& MDBConnect)
    : TradeTablesQ(sqlQuery(MDBConnect, "TradeTablesQ")),
      ChangeColl(sqlQuery(MDBConnect, "ChangeColl")),
      invoicesDelQ(sqlQuery(MDBConnect, "invoicesDelQ")),
      NastrPredprQ(sqlQuery(MDBConnect, "NastrPredprQ")),
      InvInsertQ(sqlQuery(MDBConnect, "InvInsertQ")),
      rosterInsertQ(sqlQuery(MDBConnect, "rosterInsertQ")),
      descriptionsInsQ(sqlQuery(MDBConnect, "descriptionsInsQ")),
      consignorsInsQ(sqlQuery(MDBConnect, "consignorsInsQ")),
      consigneesInsQ(sqlQuery(MDBConnect, "consigneesInsQ")),
      documentsInsQ(sqlQuery(MDBConnect, "documentsInsQ")),
      UpdateDocumentQ(sqlQuery(MDBConnect, "UpdateDocumentQ")),
      CheckDocExistQ(sqlQuery(MDBConnect, "CheckDocExistQ")),
      CheckRefundQ(sqlQuery(MDBConnect, "CheckRefundQ")),
      CheckInvoiceExistQ(sqlQuery(MDBConnect, "CheckInvoiceExistQ")),
      InvDeleteQ(sqlQuery(MDBConnect, "InvDeleteQ")),
      UpdateHistoryNumberQ(sqlQuery(MDBConnect, "UpdateHistoryNumberQ")),
      UpdateInvDescQ(sqlQuery(MDBConnect, "UpdateInvDescQ")),
      UpdateInvForeignInfoQ(sqlQuery(MDBConnect, "UpdateInvForeignInfoQ")),
      completedUpdQ(sqlQuery(MDBConnect, "completedUpdQ")),
      UpdateVendorQ(sqlQuery(MDBConnect, "UpdateVendor")),
      UpdateInvoiceQ(sqlQuery(MDBConnect, "UpdateInvoice")),
      StatusUpdateQuery(sqlQuery(MDBConnect, "StatusUpdateQuery")),
      PredprQ(sqlQuery(MDBConnect, "PredprQ")),
      PredprQBuh(sqlQuery(MDBConnect, "PredprQBuh")),
      RecipientQ(sqlQuery(MDBConnect, "RecipientQ")),
      PredprsQ(dialogQuery(MDBConnect, "PredprsQ")),
      DeistSelQ(dialogQuery(MDBConnect, "DeistSelQ")),
      DeistChanger(dialogQuery(MDBConnect, "DeistChanger")),
      DeistChangerPost(dialogQuery(MDBConnect, "DeistChangerPost")),
      ChangePicker(dialogQuery(MDBConnect, "ChangePicker")),
      statQ(dialogQuery(MDBConnect, "statQ")),
      ListQ(dialogQuery(MDBConnect, "ListQ")),
      SelectPredpr(dialogQuery(MDBConnect, "SelectPredpr")),
      PrintSelect(dialogQuery(MDBConnect, "PrintSelect")),
      SearchQuery(dialogQuery(MDBConnect, "SearchQuery")),
      DataQ(sqlQuery(MDBConnect, "DataQ")),
      CreateQ(sqlQuery(MDBConnect, "CreateQ")),
      InsertQ(sqlQuery(MDBConnect, "InsertQ")),
      SelectDocs(sqlQuery(MDBConnect, "SelectDocs")),
      DataQBuh(sqlQuery(MDBConnect, "DataQBuh")),
      CreateQBuh(sqlQuery(MDBConnect, "CreateQBuh")),
      InsertQBuh(sqlQuery(MDBConnect, "InsertQBuh")),
      SelectDocsBuh(sqlQuery(MDBConnect, "SelectDocsBuh")),
      PickChange(sqlQuery(MDBConnect, "PickChange")),
      SpecQ(sqlQuery(MDBConnect, "SpecQ")),
      SpecQBuh(sqlQuery(MDBConnect, "SpecQBuh")),
      TotalsLinesQ(sqlQuery(MDBConnect, "SpecQ")),
      TotalsLinesQBuh(sqlQuery(MDBConnect, "SpecQBuh")),
      FreeInvNumber(sqlQuery(MDBConnect, "FreeInvNumber")),
      FreeInvNumberBuh(sqlQuery(MDBConnect, "FreeInvNumberBuh")),
      CheckDocInvoicedQ(sqlQuery(MDBConnect, "CheckDocInvoicedQ")),
      Data2Q(sqlQuery(MDBConnect, "Data2Q")),
      invoicesSelQ(sqlQuery(MDBConnect, "invoicesSelQ")),
      rosterStrings(sqlQuery(MDBConnect, "rosterStrings")),
      consignorsSelQ(sqlQuery(MDBConnect, "consignorsSelQ")),
      consigneesSelQ(sqlQuery(MDBConnect, "consigneesSelQ")),
      documentsSelQ(sqlQuery(MDBConnect, "documentsSelQ")),
      rosterSelQ(sqlQuery(MDBConnect, "rosterSelQ")),
      descriptionsSelQ(sqlQuery(MDBConnect, "descriptionsSelQ")),
      SelectSenderList(sqlQuery(MDBConnect, "SelectSenderList")),
      SelectInvoicesList(sqlQuery(MDBConnect, "SelectInvoicesList")),
      SelectXMLSender(sqlQuery(MDBConnect, "SelectXMLSender")),
      UpdateInvoiceStatus(sqlQuery(MDBConnect, "UpdateInvoiceStatus")),
      FreeInvNumberLight(sqlQuery(MDBConnect, "FreeInvNumberLight")),
      NewYearUpdate(sqlQuery(MDBConnect, "NewYearUpdate")),
      PickQuery(sqlQuery(MDBConnect, "PickQuery")),
      PickUslugi(sqlQuery(MDBConnect, "PickUslugi")),
      SearchByDocNumber(sqlQuery(MDBConnect, "SearchByDocNumber")),
      PredprSelQ(sqlQuery(MDBConnect, "PredprSelQ")),
      SearchOriginal(sqlQuery(MDBConnect, "SearchOriginal")),
      SelectInvDocuments(sqlQuery(MDBConnect, "SelectInvDocuments")),
      UpdateInvDocument(sqlQuery(MDBConnect, "UpdateInvDocument")),
      DeleteAkt(sqlQuery(MDBConnect, "DeleteAkt")),
      UpdateAkt(sqlQuery(MDBConnect, "UpdateAkt"))
{
}

} // namespace dm_detail
