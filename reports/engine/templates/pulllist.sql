select "" as heading, "" as ingredient, "" as quantity, "" as unit, "" as dishes
from ward
where 1 = 0
