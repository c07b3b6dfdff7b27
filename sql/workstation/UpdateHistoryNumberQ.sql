UPDATE 
history 
SET number=:newNumber WHERE (idSender=:sender) and (compilingYear=:year) and (number=:number)
