SET DATEFORMAT DMY

SELECT pr.idPredpr, pr.UNN, pr.dopUNN
FROM invoices inv
LEFT JOIN tbPredpr pr ON pr.idPredpr = inv.idSender
WHERE (dateTransaction BETWEEN :First AND :Second) AND (UNN IS NOT NULL)
GROUP BY pr.idPredpr, pr.UNN, pr.dopUNN
ORDER BY UNN, dopUNN
