update 
#invoices 
set pick=:pick
