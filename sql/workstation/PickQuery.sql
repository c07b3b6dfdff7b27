UPDATE #invoicesout 
SET pick=1
WHERE invStatus=:Stat
