SELECT idnameDeist, nameDeist FROM tbDeist
WHERE LEFT(tbDeist.NameDeist,1) IN ('0','1','2','3','4','5','6','7','8','9')
order by namedeist
