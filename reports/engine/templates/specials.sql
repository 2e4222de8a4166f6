select i.ward, w.name as ward_name, ia.bedno,
       concat(coalesce(p.pname, ""), coalesce(p.fname, ""), " ", coalesce(p.lname, "")) as ptname,
       i.hn, i.an, "" as diet, "" as food_remark, "" as kind, "" as kind_text, "" as banner,
       "" as finding, "" as dishes, "" as meal, "" as meal_name, "" as meal_date
from ipt i
left join iptadm ia on ia.an = i.an
left join patient p on p.hn = i.hn
left join ward w on w.ward = i.ward
where 1 = 0
