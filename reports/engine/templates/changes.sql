select "NEW" as kind, "ใหม่" as kind_text, i.ward, w.name as ward_name, ia.bedno,
       concat(coalesce(p.pname, ""), coalesce(p.fname, ""), " ", coalesce(p.lname, "")) as ptname,
       i.hn, i.an, "" as meal, "" as meal_name, "" as meal_date, "" as diet, "" as food_remark,
       "" as old_text, "" as moved_text, "" as reason, "" as detail, "" as qr, "" as npo
from ipt i
left join iptadm ia on ia.an = i.an
left join patient p on p.hn = i.hn
left join ward w on w.ward = i.ward
where 1 = 0
